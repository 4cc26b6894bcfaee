/*
 * Serves the print jobs held in the job book, as a list or singly by id. Both answers go through
 * JobList, so a client reads the same shape either way.
 */
#include "web/printjobs/handler.hpp"

#include <charconv>
#include <optional>
#include <vector>

#include "printing/job_book.hpp"
#include "printing/print_job_json.hpp"
#include "response/write_json.hpp"

namespace tankwright::web::printjobs {

namespace {

// Holds only a reference, so it must not outlive the WriteJSON call it is built for.
struct JobList {
  const std::vector<printing::PrintJob>& jobs;
};

void to_json(response::JsonWriter& w, const JobList& list) {
  w.begin_object().key("jobs").begin_array();
  for (const auto& job : list.jobs) to_json(w, job);
  w.end_array().end_object();
}

// Ids are plain decimal numbers, as the job's "id" and Location give them.
std::optional<std::uint64_t> parseId(const std::string& text) {
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The whole text must be digits: "12x" stops early and is refused, as are an empty text, a sign
  // and a number beyond 64 bits.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

}  // namespace

response::Response Handler::HandleJobs(const request::Request& r) const {
  if (r.method != "GET") return response::Status(405);
  response::Response w;
  const auto wanted = r.query("id");
  if (!wanted) {
    response::WriteJSON(w, 200, JobList{book->List()});
    return w;
  }
  const auto id = parseId(*wanted);
  // A malformed id and an unknown one get the same 404.
  const auto job = id ? book->Find(*id) : std::nullopt;
  if (!job) {
    return response::RefusedJSON(404, "print job not found", {base::Code::print_job_not_found, {}});
  }
  response::WriteJSON(w, 200, JobList{{*job}});
  return w;
}

}  // namespace tankwright::web::printjobs
