#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "web/websocket/frame.hpp"

namespace tankwright::web::websocket {

// What a frame is, for the queue limits and for what a failed send logs.
// The handshake's answer is sent first and alone and never waits in an
// outbox.
enum class FrameKind : std::size_t { sample, update, printJob, ping, pong, close, handshake, count };

// The frames waiting for one connection, in the order they were offered.
// Each kind may hold only so many: readings, log signals and print-job
// events 10 each, one ping and one answer to the client; an offer beyond that
// is dropped for this connection alone. Fixed size: a connection's queue
// never allocates.
class Outbox {
 public:
  static constexpr std::size_t limit(FrameKind kind) {
    return kind == FrameKind::sample || kind == FrameKind::update || kind == FrameKind::printJob ? 10 : 1;
  }

  // False when the kind is at its limit (the frame is dropped).
  bool offer(FrameKind kind, Frame frame);
  std::optional<std::pair<FrameKind, Frame>> take();
  bool empty() const noexcept { return size_ == 0; }
  void clear();

 private:
  static constexpr std::size_t capacity = 10 * 3 + 3;
  std::array<std::pair<FrameKind, Frame>, capacity> ring_{};
  std::array<std::size_t, static_cast<std::size_t>(FrameKind::count)> queued_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace tankwright::web::websocket
