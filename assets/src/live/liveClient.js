// The page's one live connection, shared by every component through listeners.
const FIRST_DELAY_MS = 2000
const MAX_DELAY_MS = 30000

const connectionListeners = new Set()
const sampleListeners = new Set()
const dbUpdateListeners = new Set()
const printJobListeners = new Set()

let socket = null
let reconnectTimer = null
let reconnectDelay = FIRST_DELAY_MS

export function liveSocketUrl(location) {
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:'
  return `${scheme}//${location.host}/api/ws`
}

function notifyConnection(connected) {
  for (const listener of connectionListeners) listener({ connected })
}

function dispatch(frameText) {
  let message
  try {
    message = JSON.parse(frameText)
  } catch {
    return
  }
  if (message === null || typeof message !== 'object') return
  if (message.event === 'sample_data') {
    if (message.data !== null && typeof message.data === 'object') {
      for (const listener of sampleListeners) listener(message.data)
    }
  } else if (message.event === 'db_updated') {
    for (const listener of dbUpdateListeners) listener({ updated: true })
  } else if (message.event === 'print_job') {
    if (message.data !== null && typeof message.data === 'object') {
      for (const listener of printJobListeners) listener(message.data)
    }
  }
}

function cancelReconnect() {
  clearTimeout(reconnectTimer)
  reconnectTimer = null
}

function scheduleReconnect() {
  if (reconnectTimer !== null) return
  reconnectTimer = setTimeout(() => {
    reconnectTimer = null
    connect()
    reconnectDelay = Math.min(reconnectDelay * 2, MAX_DELAY_MS)
  }, reconnectDelay)
}

function connect() {
  if (socket && (socket.readyState === WebSocket.OPEN || socket.readyState === WebSocket.CONNECTING)) {
    notifyConnection(true)
    return
  }
  if (socket) {
    socket.close()
    socket = null
  }
  const ws = new WebSocket(liveSocketUrl(window.location))
  socket = ws
  // Events of a socket that was already dropped must not touch the state.
  ws.onopen = () => {
    if (ws !== socket) return
    notifyConnection(true)
    reconnectDelay = FIRST_DELAY_MS
    cancelReconnect()
  }
  ws.onmessage = (event) => {
    if (ws === socket) dispatch(event.data)
  }
  ws.onerror = () => {
    if (ws === socket) ws.close()
  }
  ws.onclose = () => {
    if (ws !== socket) return
    notifyConnection(false)
    scheduleReconnect()
  }
}

function closeWhenIdle() {
  if (connectionListeners.size || sampleListeners.size || dbUpdateListeners.size || printJobListeners.size) return
  if (socket) {
    const idleSocket = socket
    socket = null
    if (idleSocket.readyState !== WebSocket.CLOSED) idleSocket.close()
  }
  cancelReconnect()
  reconnectDelay = FIRST_DELAY_MS
}

function subscribe(listeners, listener) {
  listeners.add(listener)
  connect()
  return () => {
    listeners.delete(listener)
    closeWhenIdle()
  }
}

export const subscribeConnection = (listener) => subscribe(connectionListeners, listener)
export const subscribeSampleData = (listener) => subscribe(sampleListeners, listener)
export const subscribeDbUpdates = (listener) => subscribe(dbUpdateListeners, listener)
export const subscribePrintJobs = (listener) => subscribe(printJobListeners, listener)
