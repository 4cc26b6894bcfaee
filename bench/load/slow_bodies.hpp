#pragma once

#include <chrono>
#include <cstddef>

#include "load/slow_clients.hpp"

namespace tankwright::bench {

// Clients that each save a fill padded with blanks to a body of one
// mebibyte, sent a piece at a time (64 KiB every half second: 8 s a body,
// well within the server's body deadline). A client whose body is answered
// sends the next one on a new connection: at once after a save, after the
// answer's Retry-After second when the server was busy.
struct BodyLoad {
  int clients = 300;
  std::size_t piece = 64 * 1024;
  std::chrono::milliseconds interval{500};
  std::chrono::seconds duration{20};
};

struct BodyFigures {
  PageLatency page;  // the page's requests meanwhile
  int saved = 0;     // bodies answered 201
  int busy = 0;      // answered 503
  int other = 0;     // answered otherwise, or closed without an answer
};

// The slow bodies for load.duration beside the page's requests.
BodyFigures measureSlowBodies(unsigned short port, const BodyLoad& load);

}  // namespace tankwright::bench
