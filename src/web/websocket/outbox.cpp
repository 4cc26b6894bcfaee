/*
 * Keeps waiting frames in a ring, with a count per kind that offer raises and take lowers.
 */
#include "web/websocket/outbox.hpp"

namespace tankwright::web::websocket {

bool Outbox::offer(FrameKind kind, Frame frame) {
  auto& queued = queued_[static_cast<std::size_t>(kind)];
  if (queued == limit(kind)) return false;
  ++queued;
  // The index wraps: head_ 30 and size_ 5 give slot 35 % 33 = 2.
  ring_[(head_ + size_++) % capacity] = {kind, std::move(frame)};
  return true;
}

std::optional<std::pair<FrameKind, Frame>> Outbox::take() {
  if (size_ == 0) return std::nullopt;
  auto next = std::move(ring_[head_]);
  head_ = (head_ + 1) % capacity;
  --size_;
  --queued_[static_cast<std::size_t>(next.first)];
  return next;
}

void Outbox::clear() {
  while (take()) {
  }
}

}  // namespace tankwright::web::websocket
