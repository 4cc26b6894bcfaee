/*
 * Makes up analyzer readings on a fixed beat and puts them through ParseLine as text. Each round
 * turns the elapsed seconds into wave values, formats them once for the log and once as an
 * analyzer line, with the same time text in both, and publishes the parsed result. Beat and waves
 * follow the steady clock, so setting the system clock moves only the printed time.
 */
#include "serialreader/simulator.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/chrono.h>
#include <fmt/format.h>

#include "base/logger.hpp"
#include "serialreader/parse_line.hpp"
#include "storage/storage.hpp"

namespace tankwright::serialreader {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

double roundToTenth(double value) { return std::round(value * 10) / 10; }

SimulatedValues simulatedValues(double t) {
  const auto tenth = [](double value) { return static_cast<float>(roundToTenth(value)); };
  // No analyzer reports a gas below zero, and the line format has no sign:
  // those stretches of the waves read 0.0 (never -0.0).
  const auto fraction = [&](double value) { return std::max(tenth(value), 0.0f) + 0.0f; };
  // At t = 0 every sine is 0, which gives 0.5, 20.7, 22.0 and 1013.0. At t = 47 the helium wave is
  // near -39.5 and reads 0.0.
  return SimulatedValues{
      .helium = fraction(0.5 + 40 * std::sin(t / 10)),
      .oxygen = fraction(20.7 + 40 * std::sin(t / 15)),
      .temperature = tenth(22 + 5 * std::sin(t / 20)),
      .pressure = tenth(1013 + 80 * std::sin(t / 25)),
  };
}

std::string localTimeText(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  // std::tm counts years from 1900 and months from 0, so 124 and 0 print as 2024/01.
  return fmt::format("{:04}/{:02}/{:02} {:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour, local.tm_min, local.tm_sec);
}

std::string simulatorLogText(const SimulatedValues& v, std::string_view time) {
  return fmt::format("Simulated: He: {:5.1f} % O2: {:5.1f} % Ti: {:5.1f} °C Press: {:6.1f} hPa Time: {}", v.helium,
                     v.oxygen, v.temperature, v.pressure, time);
}

std::string simulatorLine(const SimulatedValues& v, std::string_view time) {
  // Must keep a shape that ParseLine accepts: RunSimulator drops a refused line without a word.
  return fmt::format("He {:5.1f} % O2 {:5.1f} % Ti {:5.1f} ~C {:6.1f} hPa {}", v.helium, v.oxygen, v.temperature,
                     v.pressure, time);
}

asio::awaitable<base::Result<>> RunSimulator(std::shared_ptr<base::Context> ctx, storage::Storage& store) {
  using namespace std::chrono;
  base::log("Simulator started - generating test measurements every {}", simulatorInterval);
  asio::steady_timer ticker(co_await asio::this_coro::executor);
  const auto startTime = steady_clock::now();
  auto nextTick = startTime + simulatorInterval;
  for (;;) {
    // An absolute deadline keeps the time spent in a round from adding up as drift.
    ticker.expires_at(nextTick);
    const auto fired = co_await (ctx->done() || ticker.async_wait(asio::as_tuple(asio::use_awaitable)));
    if (fired.index() == 0) co_return base::Result<>{};

    const auto now = steady_clock::now();
    const auto values = simulatedValues(duration<double>(now - startTime).count());
    const auto time = localTimeText(system_clock::now());
    base::log_line(simulatorLogText(values, time));
    if (auto sample = ParseLine(simulatorLine(values, time))) {
      store.SetLatestSample(CopySampleToLatestSample(*sample));
    }
    // Ticks missed by a late round are dropped, not caught up.
    do {
      // Stays on the two-second grid: with nextTick at 4 s and now at 9 s it steps through 6 and 8
      // to 10.
      nextTick += simulatorInterval;
    } while (nextTick <= now);
  }
}

}  // namespace tankwright::serialreader
