/*
 * Builds the JSON texts for live clients: one carries a sample's values, the other only announces
 * a database change.
 */
#include "web/websocket/events.hpp"

#include "response/json_writer.hpp"

namespace tankwright::web::websocket {

// count() gives ticks in the time point's own unit, so Timestamp is in seconds only while the
// stored type counts seconds.
SampleData CopyToWsEventSampleData(const storage::LatestSample& m) {
  return SampleData{m.Timestamp.time_since_epoch().count(), m.Oxygen, m.Helium, m.Temperature, m.Pressure};
}

std::string sampleDataMessage(const SampleData& data) {
  response::JsonWriter w;
  w.begin_object().key("event").value("sample_data").key("data").begin_object();
  w.key("timestamp").value(data.Timestamp);
  w.key("oxygen").value(data.Oxygen);
  w.key("helium").value(data.Helium);
  w.key("temperature").value(data.Temperature);
  w.key("pressure").value(data.Pressure);
  w.end_object().end_object();
  return w.take() + "\n";
}

std::string dbUpdatedMessage() { return "{\"event\":\"db_updated\"}\n"; }

}  // namespace tankwright::web::websocket
