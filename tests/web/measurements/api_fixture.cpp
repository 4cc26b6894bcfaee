/*
 * Supplies what the measurement API tests share: a builder for JSON bodies and a fixture that
 * calls the handler directly on a test database. The builder keeps values as raw JSON text, so a
 * test can also send wrong types or broken values. The fixture subscribes a queue to the store,
 * through which a test can count the update signals.
 */
#include "web/measurements/api_fixture.hpp"
#include "support/entries.hpp"

#include <algorithm>

namespace tankwright::web::measurements {

// Replaces a value in its place, so the order of the fields stays, or appends a new field. The raw
// text goes out as it is: a string needs its quotes from quoted().
Body Body::set(const std::string& key, std::string raw) && {
  auto it = std::ranges::find(fields_, key, &std::pair<std::string, std::string>::first);
  if (it == fields_.end()) {
    fields_.emplace_back(key, std::move(raw));
  } else {
    it->second = std::move(raw);
  }
  return std::move(*this);
}

Body Body::without(const std::string& key) && {
  std::erase_if(fields_, [&](const auto& f) { return f.first == key; });
  return std::move(*this);
}

std::string Body::json() const {
  std::string out = "{";
  for (const auto& [key, raw] : fields_) {
    // More than the opening brace means that a field is already there.
    if (out.size() > 1) out += ",";
    out += quoted(key) + ":" + raw;
  }
  return out + "}";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The reason is a ready piece of JSON members without a leading comma, such as "code":"required".
std::string errorBody(const std::string& message, const std::string& reason) {
  return R"({"status":"error","error":")" + message + "\"" + (reason.empty() ? "" : "," + reason) + "}\n";
}

void MeasurementsApiTest::SetUp() {
  DatabaseTest::SetUp();
  updates = std::make_shared<storage::MeasurementUpdateQueue>(io.get_executor(), 10);
  store->SubscribeMeasurementUpdateSubscriber(updates);
  handler.emplace(*store);
}

void MeasurementsApiTest::TearDown() { store->UnsubscribeMeasurementUpdateSubscriber(updates); }

response::Response MeasurementsApiTest::call(const std::string& method, const std::string& body,
                                             const std::string& query) const {
  const request::Request r{
      .method = method, .path = "/api/measurements", .raw_query = query, .headers = {}, .body = body, .address = "192.0.2.7"};
  return handler->HandleMeasurements(r);
}

// Empties the queue while counting, so a second call gives only the signals that came since the
// first.
int MeasurementsApiTest::signals() const {
  int count = 0;
  while (updates->try_receive([&](boost::system::error_code) { ++count; })) {
  }
  return count;
}

std::int64_t MeasurementsApiTest::entries() const {
  // One row is enough, as the total is what counts; -1 marks a failed read, which no real count
  // can equal.
  const auto page = test::listEntries(*store, 1, 0, "");
  EXPECT_TRUE(page);
  return page ? page->total : -1;
}

}  // namespace tankwright::web::measurements
