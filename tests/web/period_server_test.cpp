#include <ctime>

#include <fmt/format.h>

#include "record_api_fixture.hpp"

namespace tankwright::web {
namespace {

// The station's local day, days from today, as "YYYY-MM-DD".
std::string localDay(int days) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  local.tm_mday += days;
  local.tm_hour = 12;  // away from a change of summer time
  local.tm_isdst = -1;
  std::mktime(&local);
  return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

TEST_F(RecordApiTest, APeriodWithoutAnEndEndsTodaySoItsStartCannotBeLater) {
  addFill();
  const std::string today = localDay(0);
  const struct {
    std::string query;
    int status;
  } cases[] = {
      {"from=9999-12-31", 400},
      {"from=" + localDay(2), 400},  // two days, so that a midnight during the test changes nothing
      {"from=" + localDay(2) + "&to=", 400},
      {"from=" + localDay(2) + "&to=" + localDay(3), 200},  // a period named in full is taken as it is
      {"from=" + today, 200},
      {"from=2024-05-01", 200},
      {"to=" + localDay(2), 200},
  };
  for (const std::string path : {"/api/measurements/export", "/api/measurements/report"}) {
    for (const auto& c : cases) {
      const auto res = request("GET", path + "?" + c.query);
      EXPECT_EQ(res.result_int(), c.status) << path << "?" << c.query;
      if (c.status == 400) {
        EXPECT_EQ(res.body(), errorBody("from must not be after to", R"("code":"from_after_to")")) << path << "?" << c.query;
      }
    }
  }
}

}  // namespace
}  // namespace tankwright::web
