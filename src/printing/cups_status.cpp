#include "printing/cups_status.hpp"

#include <array>
#include <charconv>
#include <initializer_list>
#include <memory>

#include <cups/cups.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

namespace tankwright::printing {

std::string cupsJobFromLpOutput(std::string_view output) {
  constexpr std::string_view intro = "request id is ";
  const auto at = output.find(intro);
  if (at == std::string_view::npos) return {};
  std::string_view id = output.substr(at + intro.size());
  id = id.substr(0, id.find_first_of(" \t\r\n"));
  const auto dash = id.rfind('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == id.size()) return {};
  for (const char c : id.substr(dash + 1)) {
    if (c < '0' || c > '9') return {};
  }
  return std::string(id);
}

namespace {

struct IppDelete {
  void operator()(ipp_t* message) const { ippDelete(message); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

std::vector<std::string> keywords(ipp_t* message, const char* name) {
  std::vector<std::string> values;
  if (ipp_attribute_t* attr = ippFindAttribute(message, name, IPP_TAG_KEYWORD)) {
    for (int i = 0; i < ippGetCount(attr); ++i) {
      if (const char* value = ippGetString(attr, i, nullptr); value && std::string_view(value) != "none") {
        values.emplace_back(value);
      }
    }
  }
  return values;
}

std::string text(ipp_t* message, const char* name) {
  ipp_attribute_t* attr = ippFindAttribute(message, name, IPP_TAG_TEXT);
  const char* value = attr ? ippGetString(attr, 0, nullptr) : nullptr;
  return value ? value : "";
}

int enumValue(ipp_t* message, const char* name) {
  ipp_attribute_t* attr = ippFindAttribute(message, name, IPP_TAG_ENUM);
  return attr ? ippGetInteger(attr, 0) : 0;
}

base::Result<Ipp> ask(ipp_t* request) {
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (response == nullptr || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    ippDelete(response);
    return base::fail(fmt::format("CUPS: {}", cupsLastErrorString()));
  }
  return Ipp(response);
}

}  // namespace

base::Result<CupsJobStatus> askCups(std::string_view cupsJob) {
  int jobId = 0;
  const std::string_view number = cupsJob.substr(cupsJob.rfind('-') + 1);
  if (std::from_chars(number.data(), number.data() + number.size(), jobId).ec != std::errc() || jobId <= 0) {
    return base::fail(fmt::format("not a CUPS job: {}", cupsJob));
  }

  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
  ipp_t* jobRequest = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(jobRequest, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(jobRequest, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const jobAttributes[] = {"job-state", "job-state-reasons", "job-printer-uri",
                                              "job-printer-state-message"};
  ippAddStrings(jobRequest, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(jobAttributes),
                nullptr, jobAttributes);
  auto job = ask(jobRequest);
  if (!job) return std::unexpected(job.error());

  CupsJobStatus status;
  status.jobState = enumValue(job->get(), "job-state");
  status.jobReasons = keywords(job->get(), "job-state-reasons");
  status.jobPrinterMessage = text(job->get(), "job-printer-state-message");

  ipp_attribute_t* printerUri = ippFindAttribute(job->get(), "job-printer-uri", IPP_TAG_URI);
  if (printerUri == nullptr) return status;
  ipp_t* printerRequest = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(printerRequest, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               ippGetString(printerUri, 0, nullptr));
  static const char* const printerAttributes[] = {"printer-state", "printer-state-reasons", "printer-state-message"};
  ippAddStrings(printerRequest, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                std::size(printerAttributes), nullptr, printerAttributes);
  // A printer that cannot be asked leaves the job's own state to decide.
  if (auto printer = ask(printerRequest)) {
    status.printerState = enumValue(printer->get(), "printer-state");
    status.printerReasons = keywords(printer->get(), "printer-state-reasons");
    status.printerMessage = text(printer->get(), "printer-state-message");
  }
  return status;
}

namespace {

// Printer reasons (with or without their -error, -warning or -report ending)
// that keep a job from printing until someone acts.
constexpr std::array<std::string_view, 10> holdingReasons = {
    "media-empty", "media-needed", "media-jam",       "offline",        "paused",
    "door-open",   "cover-open",   "toner-empty",     "marker-supply-empty", "output-area-full",
};

bool holds(const std::vector<std::string>& reasons) {
  for (const std::string& reason : reasons) {
    for (const std::string_view holding : holdingReasons) {
      if (reason.starts_with(holding)) return true;
    }
  }
  return false;
}

std::string firstOf(std::initializer_list<std::string> texts) {
  for (const std::string& t : texts) {
    if (!t.empty()) return t;
  }
  return {};
}

}  // namespace

CupsVerdict judgeCupsJob(const CupsJobStatus& s) {
  const std::string jobReasons = fmt::format("{}", fmt::join(s.jobReasons, ", "));
  const std::string printerReasons = fmt::format("{}", fmt::join(s.printerReasons, ", "));
  switch (s.jobState) {
    case IPP_JSTATE_COMPLETED: return {JobState::Done, {}};
    case IPP_JSTATE_CANCELED: return {JobState::Failed, firstOf({jobReasons, "job-canceled"})};
    case IPP_JSTATE_ABORTED: return {JobState::Failed, firstOf({s.jobPrinterMessage, jobReasons, "job-aborted"})};
    default: break;
  }
  const bool held = s.jobState == IPP_JSTATE_HELD || s.jobState == IPP_JSTATE_STOPPED ||
                    s.printerState == IPP_PSTATE_STOPPED || holds(s.printerReasons);
  if (!held) return {JobState::Sent, {}};
  return {JobState::Waiting, firstOf({s.printerMessage, s.jobPrinterMessage, printerReasons, jobReasons, "held"})};
}

}  // namespace tankwright::printing
