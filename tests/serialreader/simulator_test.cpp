#include "serialreader/simulator.hpp"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <ctime>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "serialreader/parse_line.hpp"
#include "storage/storage.hpp"
#include "support/eventually.hpp"
#include "support/log_capture.hpp"
#include "support/settings_saver.hpp"

namespace tankwright::serialreader {
namespace {

namespace asio = boost::asio;
using namespace std::chrono;
using namespace std::chrono_literals;

TEST(Simulator, ValuesFollowTheWavesCutToOneDecimal) {
  // At t = 2 helium is 0.5 + 40 × sin(0.2) = 8.447, giving 8.4, and oxygen is 20.7 + 40 × sin(2 /
  // 15) = 26.018, giving 26.0.
  EXPECT_EQ(simulatedValues(2.0), (SimulatedValues{8.4f, 26.0f, 22.5f, 1019.4f}));
  EXPECT_EQ(simulatedValues(0.0), (SimulatedValues{0.5f, 20.7f, 22.0f, 1013.0f}));

  // Halves go away from zero on both sides.
  EXPECT_EQ(roundToTenth(8.25), 8.3);
  EXPECT_EQ(roundToTenth(-8.25), -8.3);
  EXPECT_EQ(roundToTenth(8.24), 8.2);
  EXPECT_TRUE(std::signbit(roundToTenth(-0.04)));  // prints as -0.0
}

TEST(Simulator, WritesTheAnalyzersLineAndItsOwnLogText) {
  // The numbers are padded to a fixed width, hence the extra blanks before 8.4. The analyzer's
  // line has ~C where the log text has °C.
  const auto at2 = simulatedValues(2.0);
  EXPECT_EQ(simulatorLine(at2, "2024/05/01 12:34:56"),
            "He   8.4 % O2  26.0 % Ti  22.5 ~C 1019.4 hPa 2024/05/01 12:34:56");
  EXPECT_EQ(simulatorLogText(at2, "2024/05/01 12:34:56"),
            "Simulated: He:   8.4 % O2:  26.0 % Ti:  22.5 °C Press: 1019.4 hPa Time: 2024/05/01 12:34:56");

  test::LogCapture log;
  EXPECT_EQ(ParseLine(simulatorLine(at2, "2024/05/01 12:34:56")),
            (Sample{8.4f, 26.0f, 22.5f, 1019.4f, sys_days(2024y / May / 1) + 12h + 34min + 56s}));
}

// The helium wave is below zero for about half of its 63 s, the oxygen wave
// for about a third of its 94 s: over 200 s of ticks both are, and every
// line still reads back through the parser with the values it was made of.
TEST(Simulator, GasesBelowZeroAreWrittenAsZeroAndTheParserTakesEveryLine) {
  // The waves as they are before values below zero are replaced, used to tell at which ticks that
  // must happen.
  const auto wave = [](double t) { return std::pair{0.5 + 40 * std::sin(t / 10), 20.7 + 40 * std::sin(t / 15)}; };
  test::LogCapture log;
  int heliumBelow = 0;
  int oxygenBelow = 0;
  for (double t = 2.0; t <= 200.0; t += 2.0) {
    const auto [helium, oxygen] = wave(t);
    const auto values = simulatedValues(t);
    const auto line = simulatorLine(values, "2024/05/01 12:34:56");
    if (helium < 0) {
      ++heliumBelow;
      EXPECT_TRUE(line.starts_with("He   0.0 % ")) << line;
    }
    if (oxygen < 0) {
      ++oxygenBelow;
      EXPECT_NE(line.find(" O2   0.0 % "), std::string::npos) << line;
    }
    // The date is written with slashes, so any hyphen would be the minus sign of a reading, which
    // the parser does not accept.
    EXPECT_EQ(line.find('-'), std::string::npos) << line;
    const auto sample = ParseLine(line);
    ASSERT_TRUE(sample) << line;
    // Exact equality holds because the values are already rounded to one decimal, and that text
    // reads back as the same float.
    EXPECT_EQ(sample->Helium, values.helium);
    EXPECT_EQ(sample->Oxygen, values.oxygen);
  }
  // Makes sure that the branches above were really taken over the hundred ticks.
  EXPECT_GT(heliumBelow, 20);
  EXPECT_GT(oxygenBelow, 10);
  EXPECT_TRUE(log.lines().empty());

  // t = 40: helium's wave is at -29.8; a value that rounds to -0.0 is 0.0 as well.
  EXPECT_EQ(simulatorLine(simulatedValues(40.0), "2024/05/01 12:35:34"),
            "He   0.0 % O2  39.0 % Ti  26.5 ~C 1093.0 hPa 2024/05/01 12:35:34");
  // Just past half a period the sine is −(0.5 / 40 + 0.001) = −0.0135, and 0.5 − 40 × 0.0135 =
  // −0.04, which rounds to −0.0.
  const double nearZero = 10 * (std::numbers::pi + std::asin(0.5 / 40 + 0.001));  // helium -0.04
  ASSERT_LT(wave(nearZero).first, 0);
  // The sign bit is checked because −0.0 compares equal to 0.0 but would be printed with a minus
  // sign.
  EXPECT_FALSE(std::signbit(simulatedValues(nearZero).helium));
}

TEST(Simulator, TimeTextIsLocal) {
  const char* saved = std::getenv("TZ");
  // Copied before TZ is changed, since the pointer from getenv may not survive setenv.
  const std::string restore = saved ? saved : "";
  ::setenv("TZ", "<+0130>-1:30", 1);
  ::tzset();
  // POSIX zone strings count westwards, so -1:30 lies an hour and a half ahead of UTC. 23:45:07
  // becomes 01:15:07, which moves day, month and year as well.
  const auto when = sys_days(2024y / December / 31) + 23h + 45min + 7s;
  const auto text = localTimeText(when);
  // Put back before the expectation so that later tests run in the original zone; an unset
  // variable is unset again, not left empty.
  if (saved) ::setenv("TZ", restore.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
  EXPECT_EQ(text, "2025/01/01 01:15:07");
}

class RunSimulatorTest : public ::testing::Test {
 protected:
  std::future<base::Result<>> start() {
    store->SubscribeForLatestSample(readings);
    // Shared with the completion handler, which runs on the other thread after start() has
    // returned.
    auto ended = std::make_shared<std::promise<base::Result<>>>();
    asio::co_spawn(io, RunSimulator(ctx, *store), [ended](std::exception_ptr failure, base::Result<> result) {
      if (failure) std::rethrow_exception(failure);
      ended->set_value(std::move(result));
    });
    runner = std::jthread([this] { io.run(); });
    return ended->get_future();
  }

  void TearDown() override {
    ctx->cancel();
    if (runner.joinable()) runner.join();
  }

  test::LogCapture log;
  asio::io_context io;
  std::unique_ptr<storage::Storage> store =
      storage::NewWithSettings(std::make_unique<test::SettingsSaver>(), io.get_executor());
  storage::LatestSampleSubscriber readings = std::make_shared<storage::LatestSampleQueue>(io.get_executor(), 10);
  std::shared_ptr<base::Context> ctx = base::Context::background(io.get_executor());
  std::jthread runner;
};

TEST_F(RunSimulatorTest, CancelledBeforeTheFirstTickEndsQuietly) {
  auto ended = start();
  ctx->cancel();
  ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
  // Cancellation is a normal end here and gives success.
  EXPECT_TRUE(ended.get());
  // Once the thread has ended nothing more can be logged or published, so the two checks below are
  // final.
  runner.join();
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"Simulator started - generating test measurements every 2s"});
  EXPECT_FALSE(readings->try_receive([](auto...) {}));
}

// Early on helium and oxygen are positive, so the first tick is published
// with the values it logs.
TEST_F(RunSimulatorTest, FirstTickPublishesWhatItLogs) {
  auto ended = start();
  storage::LatestSampleRef first;
  ASSERT_TRUE(test::eventually([&] {
    return readings->try_receive([&](boost::system::error_code, storage::LatestSampleRef s) { first = s; });
  }));
  // Read right after the sample arrives: the tick must log before it publishes, and the next tick
  // is 2 s away, so exactly two lines are there.
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Simulator started - generating test measurements every 2s");

  float he = 0, o2 = 0, ti = 0, hpa = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  ASSERT_EQ(std::sscanf(lines[1].c_str(),
                        "Simulated: He: %f %% O2: %f %% Ti: %f °C Press: %f hPa Time: %d/%d/%d %d:%d:%d", &he, &o2,
                        &ti, &hpa, &year, &month, &day, &hour, &minute, &second),
            10)
      << lines[1];
  EXPECT_EQ(first->Helium, he);
  EXPECT_EQ(first->Oxygen, o2);
  EXPECT_EQ(first->Temperature, ti);
  EXPECT_EQ(first->Pressure, hpa);
  // The local wall-clock digits, read as if they were UTC.
  EXPECT_EQ(first->Timestamp, sys_days(year_month_day(std::chrono::year(year), std::chrono::month(month),
                                                      std::chrono::day(day))) +
                                  hours(hour) + minutes(minute) + seconds(second));
  // Near t = 2 helium rises by about 3.9 per second, so 0.5 allows roughly 0.13 s of delay. A tick
  // at t = 0 would give 0.5 and fail.
  EXPECT_NEAR(he, 8.4, 0.5);  // about t = 2 s, not at once
  ctx->cancel();
  ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(ended.get());
}

}  // namespace
}  // namespace tankwright::serialreader
