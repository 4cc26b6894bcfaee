/*
 * Brings the hub's two queues and outside publish calls together on one strand, where fanOut
 * offers each frame to the connections. New connections arrive by a side door: add puts them in
 * joining_ under a mutex, and takeJoined moves them to connections_ on the strand. That list is
 * touched nowhere else, so it needs no lock. The relays and the posted handlers hold shared
 * pointers to the channel, which is why it has to be created through start.
 */
#include "web/websocket/live_channel.hpp"

#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/logger.hpp"
#include "web/websocket/connection.hpp"
#include "web/websocket/events.hpp"

namespace tankwright::web::websocket {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Errors come back as values, so a closed queue ends a relay's loop instead of throwing out of it.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// The channel's own queues at the hub. The channel empties them at once
// (it never waits for a client), so they only bridge a busy moment of the
// strand; the per-connection limits are the connections' outboxes.
constexpr std::size_t hub_queue_capacity = 64;

const Frame& dbUpdatedFrame() {
  static const Frame frame = makeFrame(Opcode::text, dbUpdatedMessage());
  return frame;
}

}  // namespace

// Both queues are built on strand_, which therefore has to stay declared before them in the class.
LiveChannel::LiveChannel(storage::Storage& store, const asio::any_io_executor& executor, Timing timing)
    : store_(store),
      strand_(asio::make_strand(executor)),
      timing_(timing),
      samples_(std::make_shared<storage::LatestSampleQueue>(strand_, hub_queue_capacity)),
      updates_(std::make_shared<storage::MeasurementUpdateQueue>(strand_, hub_queue_capacity)) {}

std::shared_ptr<LiveChannel> LiveChannel::start(storage::Storage& store, const asio::any_io_executor& executor,
                                                Timing timing) {
  auto channel = std::make_shared<LiveChannel>(store, executor, timing);
  store.SubscribeForLatestSample(channel->samples_);
  store.SubscribeMeasurementUpdateSubscriber(channel->updates_);
  channel->subscribed_ = true;
  // Each relay owns a reference to the channel, which so lives until both have ended. The
  // constructor could not start them, as no shared pointer exists yet while it runs.
  asio::co_spawn(channel->strand_, relaySamples(channel), asio::detached);
  asio::co_spawn(channel->strand_, relayUpdates(channel), asio::detached);
  return channel;
}

// Both relays run on the strand. Their receives are never cancelled: in this
// Boost version a cancelled receive on an empty channel makes the next
// offers into it fail. They end when the hub closes the queue.
asio::awaitable<void> LiveChannel::relaySamples(std::shared_ptr<LiveChannel> self) {
  const auto queue = self->samples_;
  while (true) {
    auto [error, sample] = co_await queue->async_receive(use_tuple);
    if (error) co_return;
    self->fanOut(FrameKind::sample, makeFrame(Opcode::text, sampleDataMessage(CopyToWsEventSampleData(*sample))));
  }
}

asio::awaitable<void> LiveChannel::relayUpdates(std::shared_ptr<LiveChannel> self) {
  const auto queue = self->updates_;
  while (true) {
    auto [error] = co_await queue->async_receive(use_tuple);
    if (error) co_return;
    self->fanOut(FrameKind::update, dbUpdatedFrame());
  }
}

void LiveChannel::stop() {
  // Makes a second call do nothing.
  if (!std::exchange(subscribed_, false)) return;
  store_.UnsubscribeMeasurementUpdateSubscriber(updates_);
  store_.UnsubscribeForLatestSample(samples_);
}

void LiveChannel::add(tcp::socket socket, std::string peer, std::string early, Frame answer) {
  // The connection's socket moves onto the channel's strand.
  boost::system::error_code error;
  // A socket keeps its executor for life, so the descriptor is released and assigned to a new
  // socket on the strand. The protocol has to be read first, while the old socket still has the
  // descriptor. If that fails, nothing is released and the old socket closes it.
  const auto protocol = socket.local_endpoint(error).protocol();
  const auto native = error ? tcp::socket::native_handle_type(-1) : socket.release(error);
  if (error) {
    base::log("WebSocket upgrade failed: {}", error.message());
    return;
  }
  tcp::socket live(strand_);
  live.assign(protocol, native, error);
  // After the release no object owns the descriptor until assign succeeds, so this path has to
  // close it by hand.
  if (error) {
    ::close(native);
    base::log("WebSocket upgrade failed: {}", error.message());
    return;
  }
  {
    std::lock_guard lock(joiningMu_);
    joining_.push_back(std::make_shared<Connection>(std::move(live), std::move(peer), timing_, std::move(early),
                                                    std::move(answer)));
  }
  // Lets the newcomer start even when no frame is due; if fanOut gets there first, this call finds
  // the list empty.
  asio::post(strand_, [self = shared_from_this()] { self->takeJoined(); });
}

void LiveChannel::takeJoined() {
  std::vector<std::shared_ptr<Connection>> joined;
  {
    std::lock_guard lock(joiningMu_);
    // Swapping keeps the lock short: the connections start after it is released.
    joined.swap(joining_);
  }
  if (joined.empty()) return;
  // Without this, a channel with no frames to send would gather closed connections as clients come
  // and go.
  std::erase_if(connections_, [](const auto& c) { return c->closed(); });
  for (auto& connection : joined) {
    connection->start();
    connections_.push_back(std::move(connection));
  }
}

void LiveChannel::publish(FrameKind kind, std::string_view message) {
  // The frame is made before the hop to the strand because message is only a view, which may be
  // gone when the handler runs.
  auto frame = makeFrame(Opcode::text, message);
  asio::dispatch(strand_, [self = shared_from_this(), kind, frame = std::move(frame)] { self->fanOut(kind, frame); });
}

void LiveChannel::fanOut(FrameKind kind, const Frame& frame) {
  // The handler posted by add may still be queued behind this one, so newcomers are taken in first
  // and get this frame too.
  takeJoined();
  for (const auto& connection : connections_) connection->offer(kind, frame);
  std::erase_if(connections_, [](const auto& c) { return c->closed(); });
}

}  // namespace tankwright::web::websocket
