// A stand-in for the browser's WebSocket that the test drives by hand.
export class FakeWebSocket {
  static CONNECTING = 0
  static OPEN = 1
  static CLOSING = 2
  static CLOSED = 3
  static instances = []

  constructor(url) {
    this.url = url
    this.readyState = FakeWebSocket.CONNECTING
    this.closeCalls = 0
    FakeWebSocket.instances.push(this)
  }

  // Like the browser: close() reports the close event asynchronously.
  close() {
    this.closeCalls += 1
    if (this.readyState >= FakeWebSocket.CLOSING) return
    this.readyState = FakeWebSocket.CLOSING
    queueMicrotask(() => {
      this.readyState = FakeWebSocket.CLOSED
      this.onclose?.({})
    })
  }

  serverAccepts() {
    this.readyState = FakeWebSocket.OPEN
    this.onopen?.({})
  }

  serverSends(text) {
    this.onmessage?.({ data: text })
  }

  // The connection breaks without a close handshake: error first, then the close.
  connectionFails() {
    this.onerror?.({})
  }

  static reset() {
    FakeWebSocket.instances = []
  }

  static get latest() {
    return FakeWebSocket.instances.at(-1)
  }
}
