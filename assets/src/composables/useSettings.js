import { computed, onMounted, ref } from 'vue'
import { readJsonObject, sendJson } from '../api/request.js'
import { applyLanguage, chooseLanguage } from '../i18n/language.js'

// One settings state per page, shared by every caller.
const allLanguages = [
  { key: 'de', label: 'Deutsch' },
  { key: 'en', label: 'English' },
]
const allSerialPorts = ref([])
const allPrinters = ref([])
const cfgLanguage = ref('de')
const cfgSerialPort = ref('')
const cfgPrinter = ref('')
const cfgPrinterFooter = ref('')
const cfgLabelWidth = ref(0)
const cfgLabelHeight = ref(0)
const cfgDefaultBlender = ref('')
const cannotPrint = computed(() => !cfgPrinter.value)

let loadStarted = false

const naturalOrder = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' })

function sortedList(value) {
  return Array.isArray(value) ? [...value].sort(naturalOrder.compare) : []
}

// Fields that are missing or of the wrong type keep their start value.
const text = (value) => (typeof value === 'string' ? value : '')
const number = (value) => (typeof value === 'number' ? value : 0)

function takeSettings(answer) {
  cfgLanguage.value = chooseLanguage(answer.language, navigator.language)
  cfgSerialPort.value = text(answer.serialPort)
  cfgPrinter.value = text(answer.printer)
  cfgPrinterFooter.value = text(answer.printerFooter)
  cfgLabelWidth.value = number(answer.labelWidth)
  cfgLabelHeight.value = number(answer.labelHeight)
  cfgDefaultBlender.value = text(answer.defaultBlender)
}

async function loadOnce() {
  if (loadStarted) return
  loadStarted = true
  try {
    const settingsResponse = await fetch('/api/settings')
    if (!settingsResponse.ok) throw new Error('fetch failed')
    takeSettings(await readJsonObject(settingsResponse))

    const valuesResponse = await fetch('/api/settings/values')
    if (!valuesResponse.ok) throw new Error(`HTTP ${valuesResponse.status}`)
    const values = await readJsonObject(valuesResponse)
    allSerialPorts.value = sortedList(values.serialPorts)
    allPrinters.value = sortedList(values.printers)

    applyLanguage(cfgLanguage.value)
  } catch (error) {
    console.error('Error fetching settings:', error)
  }
}

async function saveSettings(
  language,
  serialPort,
  printer,
  printerFooter,
  labelWidth,
  labelHeight,
  defaultBlender,
) {
  const sent = {
    language,
    serialPort,
    printer,
    printerFooter: printerFooter || '',
    labelWidth,
    labelHeight,
    defaultBlender: defaultBlender || '',
  }
  await sendJson('/api/settings', 'PUT', sent, 200)
  cfgLanguage.value = sent.language
  cfgSerialPort.value = sent.serialPort
  cfgPrinter.value = sent.printer
  cfgPrinterFooter.value = sent.printerFooter
  cfgLabelWidth.value = sent.labelWidth
  cfgLabelHeight.value = sent.labelHeight
  cfgDefaultBlender.value = sent.defaultBlender
  applyLanguage(sent.language)
}

export function useSettings() {
  onMounted(loadOnce)
  return {
    allLanguages,
    allSerialPorts,
    allPrinters,
    cfgLanguage,
    cfgSerialPort,
    cfgPrinter,
    cfgPrinterFooter,
    cfgLabelWidth,
    cfgLabelHeight,
    cfgDefaultBlender,
    cannotPrint,
    saveSettings,
  }
}
