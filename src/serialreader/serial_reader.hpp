#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "base/context.hpp"
#include "base/error.hpp"

namespace tankwright::storage {
class Storage;
}

namespace tankwright::serialreader {

inline constexpr int baudRate = 115200;
inline constexpr std::chrono::milliseconds openRetryInterval = std::chrono::seconds(5);

// Reads the analyzer on the serial device at port and publishes every
// accepted reading to store until ctx is cancelled. A device that is missing
// (or an empty port) is tried again every retryInterval without a word. A
// device that fails while open (unplugged) is closed and waited for again in
// the same way, so replugging it brings the readings back.
//
// Returns no error when cancelled while reading, and the error
// "context canceled" when cancelled while waiting to open the device.
boost::asio::awaitable<base::Result<>> Run(std::shared_ptr<base::Context> ctx, std::string port,
                                           storage::Storage& store,
                                           std::chrono::milliseconds retryInterval = openRetryInterval);

}  // namespace tankwright::serialreader
