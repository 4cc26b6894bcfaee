#pragma once

#include <chrono>

namespace tankwright::web::websocket {

// The heartbeat of every live connection.
struct Timing {
  std::chrono::milliseconds ping_interval{30'000};
  // Moved forward by every pong; a peer silent for this long is dropped.
  std::chrono::milliseconds read_deadline{60'000};
};

}  // namespace tankwright::web::websocket
