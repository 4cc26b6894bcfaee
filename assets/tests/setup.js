import { enableAutoUnmount } from '@vue/test-utils'
import { afterEach } from 'vitest'

// Dialogs listen on the document: no mounted component may outlive its test.
enableAutoUnmount(afterEach)
