#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace tankwright::bench {

// Runs rounds at perSecond on a fixed schedule from the start, so that slow
// rounds of reading do not stretch the rate: begin(i) starts round i, and
// pump(until) reads what arrives until the next round is due. Frames still
// queued at the sender are late, not lost: after the last round it reads on
// while arrived() grows, until a second passes without it (10 s at most).
template <class Begin, class Pump, class Arrived>
void runOnSchedule(std::size_t rounds, int perSecond, Begin&& begin, Pump&& pump, Arrived&& arrived) {
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / perSecond;
  const auto start = Clock::now();
  for (std::size_t i = 0; i < rounds; ++i) {
    begin(i);
    pump(start + interval * static_cast<Clock::rep>(i + 1));
  }
  const auto drainEnd = Clock::now() + std::chrono::seconds(10);
  std::size_t before = 0;
  do {
    before = arrived();
    pump(std::min(Clock::now() + std::chrono::seconds(1), drainEnd));
  } while (arrived() != before && Clock::now() < drainEnd);
}

}  // namespace tankwright::bench
