#pragma once

#include <chrono>
#include <memory>

#include <boost/asio/experimental/concurrent_channel.hpp>

namespace tankwright::storage {

// One reading as the hub hands it out: made once, never changed, shared by
// every subscriber.
struct LatestSample {
  std::chrono::sys_seconds Timestamp{};
  float Helium = 0;
  float Oxygen = 0;
  float Temperature = 0;
  float Pressure = 0;
};

using LatestSampleRef = std::shared_ptr<const LatestSample>;

// Subscriber queues. The subscriber picks the capacity; the hub only ever
// offers (try_send) into them, so a slow subscriber loses values instead of
// holding anybody up.
using LatestSampleQueue =
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code, LatestSampleRef)>;
using MeasurementUpdateQueue =
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

using LatestSampleSubscriber = std::shared_ptr<LatestSampleQueue>;
using MeasurementUpdateSubscriber = std::shared_ptr<MeasurementUpdateQueue>;

}  // namespace tankwright::storage
