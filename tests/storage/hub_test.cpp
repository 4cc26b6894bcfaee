/*
 * Tests how Storage passes readings, update notices and restart requests to its subscribers,
 * without a database behind it. A fake settings store decides whether a save succeeds. Subscribers
 * are bounded queues, which the tests fill through the store and then empty with drain on the same
 * thread, so the io_context never has to run.
 */
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "storage/storage.hpp"

namespace tankwright::storage {
namespace {

// Settings whose saves succeed or fail on demand.
class FakeSettings final : public SettingsStore {
 public:
  // The outcome is fixed when the object is made, so a test that needs both outcomes needs two
  // hubs.
  explicit FakeSettings(bool fail) : fail_(fail) {}
  std::pair<Settings, std::optional<base::Error>> GetSettings() override { return {}; }
  base::Result<> SaveSettings(const Settings&) override {
    if (fail_) return base::fail("disk I/O error");
    return {};
  }

 private:
  bool fail_;
};

class HubTest : public ::testing::Test {
 protected:
  std::unique_ptr<Storage> hub(bool failing_saver = false) {
    return std::make_unique<Storage>(std::make_unique<FakeSettings>(failing_saver), io.get_executor());
  }
  LatestSampleSubscriber sample_queue(std::size_t capacity) {
    return std::make_shared<LatestSampleQueue>(io.get_executor(), capacity);
  }
  MeasurementUpdateSubscriber update_queue(std::size_t capacity) {
    return std::make_shared<MeasurementUpdateQueue>(io.get_executor(), capacity);
  }
  // Everything waiting in the queue right now.
  static std::vector<LatestSampleRef> drain(LatestSampleQueue& queue) {
    std::vector<LatestSampleRef> got;
    // try_receive runs the handler at once for a waiting message and returns false when there is
    // none, which ends the loop without blocking.
    while (queue.try_receive([&](boost::system::error_code, LatestSampleRef s) { got.push_back(std::move(s)); })) {
    }
    return got;
  }
  static int drain(MeasurementUpdateQueue& queue) {
    int count = 0;
    while (queue.try_receive([&](boost::system::error_code) { ++count; })) {
    }
    return count;
  }

  boost::asio::io_context io;
};

LatestSample reading(float helium) { return LatestSample{.Helium = helium}; }

TEST_F(HubTest, AStalledSubscriberLosesOnlyItsOwnOverflow) {
  auto store = hub();
  auto stalled = sample_queue(10);
  auto reader = sample_queue(100);
  store->SubscribeForLatestSample(stalled);
  store->SubscribeForLatestSample(reader);
  // Eleven readings with helium 0 to 10 meet a queue with room for ten. The full queue keeps 0 to
  // 9 and loses the last, while the larger one gets all eleven. The loop also shows that a full
  // queue doesn't hold up the sender.
  for (int i = 0; i < 11; ++i) store->SetLatestSample(reading(static_cast<float>(i)));

  const auto stalled_got = drain(*stalled);
  const auto reader_got = drain(*reader);
  ASSERT_EQ(stalled_got.size(), 10u);
  ASSERT_EQ(reader_got.size(), 11u);
  EXPECT_EQ(stalled_got.back()->Helium, 9.0f);  // the 11th was dropped
  EXPECT_EQ(reader_got.back()->Helium, 10.0f);
  // One object per reading, shared by all subscribers.
  EXPECT_EQ(stalled_got.front().get(), reader_got.front().get());
}

TEST_F(HubTest, UnsubscribedQueueIsClosedAndGetsNothingMore) {
  auto store = hub();
  auto sub = sample_queue(10);
  store->SubscribeForLatestSample(sub);
  store->UnsubscribeForLatestSample(sub);
  store->SetLatestSample(reading(1));
  EXPECT_TRUE(drain(*sub).empty());
  EXPECT_FALSE(sub->is_open());

  auto updates = update_queue(10);
  store->SubscribeMeasurementUpdateSubscriber(updates);
  store->NotifyMeasurementUpdate();
  // Emptying the queue here means that the 0 further down speaks only of the notice sent after
  // unsubscribing.
  EXPECT_EQ(drain(*updates), 1);
  store->UnsubscribeMeasurementUpdateSubscriber(updates);
  store->NotifyMeasurementUpdate();
  EXPECT_EQ(drain(*updates), 0);
  EXPECT_FALSE(updates->is_open());
}

TEST_F(HubTest, SettingsRestartTheSerialSideOnlyWhenSaved) {
  auto bad = hub(true);
  auto failed = bad->SaveSettings(Settings{});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "disk I/O error");
  // No restart request may be waiting after a failed save, or the serial side would start again
  // for settings that were not stored.
  EXPECT_FALSE(bad->RestartChan().try_receive([](boost::system::error_code) {}));
}

TEST_F(HubTest, RestartRequestsCollapseIntoOne) {
  auto store = hub();
  ASSERT_TRUE(store->SaveSettings(Settings{}));
  // Nobody takes the first request before the second save, so the two fall together. One restart
  // is enough, and the second save has to succeed although a request is already waiting.
  ASSERT_TRUE(store->SaveSettings(Settings{}));
  int signals = 0;
  while (store->RestartChan().try_receive([&](boost::system::error_code) { ++signals; })) {
  }
  EXPECT_EQ(signals, 1);
}

}  // namespace
}  // namespace tankwright::storage
