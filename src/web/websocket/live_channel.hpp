#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>

#include "storage/storage.hpp"
#include "web/websocket/frame.hpp"
#include "web/websocket/outbox.hpp"
#include "web/websocket/timing.hpp"

namespace tankwright::web::websocket {

class Connection;

// How a reading, a change of the log or a print job's news reaches every
// open browser.
//
// The channel is one subscriber of the hub. For each reading it makes the
// "sample_data" message and its WebSocket frame once, and offers that one
// shared frame to every connection, in one pass on one strand: a connection
// that keeps up takes it with a single non-blocking send; one that does not
// queues it (10 readings, 10 log signals, 10 print-job events at most) or
// drops it, for itself alone. Nothing in the pass ever waits for a client.
class LiveChannel : public std::enable_shared_from_this<LiveChannel> {
 public:
  // Subscribes to the hub and starts relaying.
  static std::shared_ptr<LiveChannel> start(storage::Storage& store, const boost::asio::any_io_executor& executor,
                                            Timing timing);

  // Unsubscribes from the hub; connections already open carry on.
  void stop();

  // Takes over a connection whose handshake is accepted and sends it
  // answer (the 101) first; early holds what the client sent right behind
  // its handshake.
  void add(boost::asio::ip::tcp::socket socket, std::string peer, std::string early, Frame answer);

  // Sends one text message (a line of JSON) of the given kind to every
  // connection. Safe from any thread; never waits.
  void publish(FrameKind kind, std::string_view message);

  LiveChannel(storage::Storage& store, const boost::asio::any_io_executor& executor, Timing timing);

 private:
  static boost::asio::awaitable<void> relaySamples(std::shared_ptr<LiveChannel> self);
  static boost::asio::awaitable<void> relayUpdates(std::shared_ptr<LiveChannel> self);
  // On the strand.
  void fanOut(FrameKind kind, const Frame& frame);

  storage::Storage& store_;
  boost::asio::strand<boost::asio::any_io_executor> strand_;
  Timing timing_;
  // On the strand: starts the connections that joined since the last call.
  void takeJoined();

  storage::LatestSampleSubscriber samples_;
  storage::MeasurementUpdateSubscriber updates_;
  bool subscribed_ = false;
  // Connections whose handshake is accepted, taken in by the strand before
  // it passes on the next frame; a connection's answer leaves only once it
  // is in, so a reading published after the client holds the answer
  // reaches it.
  std::mutex joiningMu_;
  std::vector<std::shared_ptr<Connection>> joining_;
  std::vector<std::shared_ptr<Connection>> connections_;  // on the strand only
};

}  // namespace tankwright::web::websocket
