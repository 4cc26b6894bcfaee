#include "web/websocket/connection.hpp"

#include <array>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "base/logger.hpp"

namespace tankwright::web::websocket {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// A client that sends without pause is read this many times in a row, then
// the other connections get their turn.
constexpr int reads_per_turn = 16;

// The most a closing connection waits for its last frames to leave.
constexpr std::chrono::seconds closing_grace{1};

constexpr std::uint16_t protocol_error_code = 1002;

}  // namespace

Connection::Connection(tcp::socket socket, std::string peer, Timing timing, std::string early, Frame answer)
    : socket_(std::move(socket)),
      peer_(std::move(peer)),
      timing_(timing),
      early_(std::move(early)),
      answer_(std::move(answer)),
      heartbeat_(socket_.get_executor()) {}

void Connection::start() {
  boost::system::error_code ignored;
  socket_.non_blocking(true, ignored);
  send(FrameKind::handshake, std::move(answer_));
  if (closed_) return;
  base::log("WebSocket client connected: {}", peer_);
  const auto now = Clock::now();
  nextPing_ = now + timing_.ping_interval;
  deadline_ = now + timing_.read_deadline;
  armHeartbeat();
  const std::string early = std::move(early_);
  std::string_view input(early);
  while (auto event = reader_.next(input)) {
    if (!handle(std::move(*event))) return;
  }
  waitReadable();
}

// --- sending ---

void Connection::offer(FrameKind kind, const Frame& frame) {
  if (closed_ || closing_) return;
  if (outbox_.offer(kind, frame) && !writing_) pump();
}

void Connection::pump() {
  while (!writing_ && !closed_) {
    auto next = outbox_.take();
    if (!next) {
      if (closing_) end();
      return;
    }
    send(next->first, std::move(next->second));
  }
}

void Connection::send(FrameKind kind, Frame frame) {
  boost::system::error_code error;
  std::size_t sent = socket_.send(asio::buffer(*frame), 0, error);
  if (error == asio::error::would_block || error == asio::error::try_again) {
    error.clear();
    sent = 0;
  }
  if (error) {
    sendFailed(kind, error);
    return;
  }
  if (sent == frame->size()) return;
  // The socket's buffer is full: the rest goes when the client reads.
  writing_ = true;
  const auto rest = asio::buffer(frame->data() + sent, frame->size() - sent);
  asio::async_write(socket_, rest, [self = shared_from_this(), kind, frame = std::move(frame)](
                                       const boost::system::error_code& error, std::size_t) {
    self->written(kind, error);
  });
}

void Connection::written(FrameKind kind, const boost::system::error_code& error) {
  writing_ = false;
  if (closed_) return;
  if (error) {
    sendFailed(kind, error);
    return;
  }
  pump();
}

void Connection::sendFailed(FrameKind kind, const boost::system::error_code& error) {
  if (!closing_) {
    if (kind == FrameKind::handshake) base::log("WebSocket upgrade failed: {}", error.message());
    if (kind == FrameKind::sample) base::log("Failed to send update: {}", error.message());
    // An answer to the client's ping fails as the read it came from would.
    if (kind == FrameKind::pong) base::log("WebSocket client disconnected: {}", peer_);
  }
  end();
}

// --- reading ---

void Connection::waitReadable() {
  socket_.async_wait(tcp::socket::wait_read,
                     [self = shared_from_this()](const boost::system::error_code& error) { self->readable(error); });
}

void Connection::readable(const boost::system::error_code& error) {
  if (closed_ || closing_) return;
  if (error) {
    readingEnded();
    return;
  }
  // One buffer per thread will do: it is used only within this call.
  thread_local std::array<char, 4096> scratch;
  for (int turn = 0; turn < reads_per_turn; ++turn) {
    boost::system::error_code read_error;
    const std::size_t n = socket_.read_some(asio::buffer(scratch), read_error);
    if (read_error == asio::error::would_block || read_error == asio::error::try_again) {
      waitReadable();
      return;
    }
    if (read_error) {
      readingEnded();
      return;
    }
    std::string_view input(scratch.data(), n);
    while (auto event = reader_.next(input)) {
      if (!handle(std::move(*event))) return;
    }
  }
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->readable({}); });
}

// False once reading has ended.
bool Connection::handle(ClientEvent event) {
  switch (event.kind) {
    case ClientEvent::Kind::ping:
      offer(FrameKind::pong, makeFrame(Opcode::pong, event.payload));
      return true;
    case ClientEvent::Kind::pong:
      deadline_ = Clock::now() + timing_.read_deadline;
      return true;
    case ClientEvent::Kind::close:
      base::log("WebSocket client disconnected: {}", peer_);
      finishWith(closeReply(event.code));
      return false;
    case ClientEvent::Kind::protocol_error:
      base::log("WebSocket client disconnected: {}", peer_);
      finishWith(closeReply(protocol_error_code));
      return false;
  }
  return false;
}

void Connection::readingEnded() {
  base::log("WebSocket client disconnected: {}", peer_);
  end();
}

// Reading has ended on the client's word: what is in flight finishes, the
// reply follows it, and then the connection is closed, within a second at
// the latest.
void Connection::finishWith(Frame reply) {
  outbox_.clear();
  outbox_.offer(FrameKind::close, std::move(reply));
  closing_ = true;
  deadline_ = std::min(deadline_, Clock::now() + closing_grace);
  armHeartbeat();
  if (!writing_) pump();
}

// --- heartbeat ---

void Connection::armHeartbeat() {
  heartbeat_.expires_at(std::min(nextPing_, deadline_));
  heartbeat_.async_wait([self = shared_from_this()](const boost::system::error_code& error) { self->beat(error); });
}

void Connection::beat(const boost::system::error_code& error) {
  if (error || closed_) return;  // moved, or the connection is gone
  const auto now = Clock::now();
  if (now >= deadline_) {
    if (!closing_) base::log("WebSocket client disconnected: {}", peer_);
    end();
    return;
  }
  if (now >= nextPing_) {
    nextPing_ += timing_.ping_interval;
    offer(FrameKind::ping, pingFrame());
    if (closed_) return;
  }
  armHeartbeat();
}

// Closed at once, without a closing handshake of our own.
void Connection::end() {
  if (closed_) return;
  closed_ = true;
  outbox_.clear();
  heartbeat_.cancel();
  boost::system::error_code error;
  socket_.close(error);
  if (error) base::log("Error closing WebSocket connection: {}", error.message());
}

}  // namespace tankwright::web::websocket
