#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "base/context.hpp"
#include "base/error.hpp"

namespace tankwright::storage {
class Storage;
}

namespace tankwright::serialreader {

inline constexpr std::chrono::seconds simulatorInterval{2};

// One made-up reading, each value already cut to one decimal; helium and
// oxygen never below 0.0.
struct SimulatedValues {
  float helium = 0;
  float oxygen = 0;
  float temperature = 0;
  float pressure = 0;

  friend bool operator==(const SimulatedValues&, const SimulatedValues&) = default;
};

// Halves go away from zero: 8.25 gives 8.3, -8.25 gives -8.3.
double roundToTenth(double value);

// The slow sine waves at t seconds after the simulator started, the gases
// held at 0.0 where their waves go below zero.
SimulatedValues simulatedValues(double t);

// "YYYY/MM/DD hh:mm:ss" in the local time zone.
std::string localTimeText(std::chrono::system_clock::time_point when);

// The simulator's own log text and the analyzer line it stands in for.
std::string simulatorLogText(const SimulatedValues& values, std::string_view time);
std::string simulatorLine(const SimulatedValues& values, std::string_view time);

// Stands in for the analyzer: every simulatorInterval (the first one after
// the start) it makes up an analyzer line and sends it through ParseLine to
// store, exactly like a real one. Ends without error when ctx is cancelled.
boost::asio::awaitable<base::Result<>> RunSimulator(std::shared_ptr<base::Context> ctx, storage::Storage& store);

}  // namespace tankwright::serialreader
