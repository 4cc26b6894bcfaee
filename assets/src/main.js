import { createApp } from 'vue'
import App from './App.vue'
import { setupApp } from './setupApp.js'
import './styles/main.css'

setupApp(createApp(App)).mount('#app')
