#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "web/websocket/frame_reader.hpp"
#include "web/websocket/outbox.hpp"
#include "web/websocket/timing.hpp"

namespace tankwright::web::websocket {

// One browser's live connection once its handshake is done. Every call and
// every completion runs on the live channel's strand, so nothing here is
// locked.
//
// Sending: an offered frame goes into the outbox (or is dropped there when
// its kind is at its limit); while no write is in flight the outbox is
// drained with plain non-blocking sends, so a client that keeps up costs
// one send per frame and nothing else. Only what the socket does not take
// at once waits in an asynchronous write.
//
// Reading: what the client sends is read when the socket is readable and
// thrown away, apart from control frames: a ping is answered, a pong moves
// the read deadline, a close is answered and ends the connection.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  using Clock = std::chrono::steady_clock;

  // early holds what the client sent right behind its handshake; answer is
  // the handshake's answer, the first bytes sent.
  Connection(boost::asio::ip::tcp::socket socket, std::string peer, Timing timing, std::string early, Frame answer);

  // Sends the answer, then starts reading and the heartbeat.
  void start();
  void offer(FrameKind kind, const Frame& frame);
  bool closed() const noexcept { return closed_; }

 private:
  void pump();
  void send(FrameKind kind, Frame frame);
  void written(FrameKind kind, const boost::system::error_code& error);
  void sendFailed(FrameKind kind, const boost::system::error_code& error);

  void waitReadable();
  void readable(const boost::system::error_code& error);
  bool handle(ClientEvent event);
  void readingEnded();
  void finishWith(Frame reply);

  void armHeartbeat();
  void beat(const boost::system::error_code& error);
  void end();

  boost::asio::ip::tcp::socket socket_;
  std::string peer_;
  Timing timing_;
  std::string early_;
  Frame answer_;
  FrameReader reader_;
  Outbox outbox_;
  boost::asio::steady_timer heartbeat_;
  Clock::time_point nextPing_;
  Clock::time_point deadline_;
  bool writing_ = false;  // an asynchronous write is in flight
  bool closing_ = false;  // reading has ended; what is queued goes, then the end
  bool closed_ = false;
};

}  // namespace tankwright::web::websocket
