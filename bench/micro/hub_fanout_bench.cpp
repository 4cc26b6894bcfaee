#include <vector>

#include <boost/asio/io_context.hpp>
#include <benchmark/benchmark.h>

#include "storage/storage.hpp"

namespace tankwright::storage {
namespace {

constexpr int subscribers = 200;
constexpr std::size_t queueCapacity = 10;  // what every WebSocket connection asks for

struct Hub {
  boost::asio::io_context io;
  std::unique_ptr<Storage> store = NewWithSettings(nullptr, io.get_executor());
  std::vector<LatestSampleSubscriber> subs;

  Hub() {
    for (int i = 0; i < subscribers; ++i) {
      subs.push_back(std::make_shared<LatestSampleQueue>(io, queueCapacity));
      store->SubscribeForLatestSample(subs.back());
    }
  }
  ~Hub() {
    for (const auto& sub : subs) store->UnsubscribeForLatestSample(sub);
  }
  void drain() {
    for (const auto& sub : subs) {
      while (sub->try_receive([](boost::system::error_code, LatestSampleRef) {})) {
      }
    }
  }
};

const LatestSample reading{std::chrono::sys_seconds(std::chrono::seconds(1714566896)), 35.2f, 21.0f, 22.5f, 998.4f};

// One reading offered to 200 connections that keep up: the queues are
// emptied (untimed) whenever they are full.
void BM_SetLatestSample_200Subscribers(benchmark::State& state) {
  Hub hub;
  std::size_t published = 0;
  for (auto _ : state) {
    if (published++ % queueCapacity == 0) {
      state.PauseTiming();
      hub.drain();
      state.ResumeTiming();
    }
    hub.store->SetLatestSample(reading);
  }
}
BENCHMARK(BM_SetLatestSample_200Subscribers)->Unit(benchmark::kMicrosecond);

// The same with 200 connections that stopped reading: every offer is dropped.
void BM_SetLatestSample_200StalledSubscribers(benchmark::State& state) {
  Hub hub;
  for (std::size_t i = 0; i < queueCapacity; ++i) hub.store->SetLatestSample(reading);
  for (auto _ : state) hub.store->SetLatestSample(reading);
}
BENCHMARK(BM_SetLatestSample_200StalledSubscribers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tankwright::storage
