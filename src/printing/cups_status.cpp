/*
 * Follows a queued job through CUPS. The job's name is cut from lp's output, CUPS is asked about
 * that job and then about the printer the job names, and the answers are boiled down to one state
 * with a detail text. libcups is opened at run time, so its functions are called through a table
 * of pointers, and each reply has an owner that frees it through the same table. The judging works
 * on plain status values and needs neither the library nor a server.
 */
#include "printing/cups_status.hpp"

#include <dlfcn.h>

#include <array>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

#include <cups/cups.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

namespace tankwright::printing {

std::string cupsJobFromLpOutput(std::string_view output) {
  constexpr std::string_view intro = "request id is ";
  const auto at = output.find(intro);
  if (at == std::string_view::npos) return {};
  std::string_view id = output.substr(at + intro.size());
  // Without a blank after it, find_first_of gives npos and the id runs to the end of the output.
  id = id.substr(0, id.find_first_of(" \t\r\n"));
  // Printer names may hold dashes themselves, so the job number follows the last one: in
  // "Front-Desk-17" it is 17.
  const auto dash = id.rfind('-');
  // There must be a name before the dash and a number after it; "-17" and "Label-" name no job.
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == id.size()) return {};
  for (const char c : id.substr(dash + 1)) {
    if (c < '0' || c > '9') return {};
  }
  return std::string(id);
}

namespace {

// libcups with what it pulls in (GnuTLS, Kerberos, Avahi, D-Bus) costs about
// 4 MB of resident memory; the fill station's board has little. It is loaded
// on the first question to CUPS, on the thread that asks, and stays.
struct CupsApi {
  // decltype takes each signature from cups.h without evaluating the function's name, so the table
  // needs no link to libcups.
  decltype(&ippNewRequest) newRequest;
  decltype(&ippAddString) addString;
  decltype(&ippAddStrings) addStrings;
  decltype(&ippDelete) deleteMessage;
  decltype(&ippFindAttribute) findAttribute;
  decltype(&ippGetCount) getCount;
  decltype(&ippGetString) getString;
  decltype(&ippGetInteger) getInteger;
  decltype(&cupsDoRequest) doRequest;
  decltype(&cupsLastError) lastError;
  decltype(&cupsLastErrorString) lastErrorString;
  decltype(&cupsUser) user;
  decltype(&httpAssembleURIf) assembleUri;
};

// The static is set up once, even when several threads ask at the same time. A failure is kept as
// well: after one failed load, later calls return null without trying again.
const CupsApi* loadCups() {
  static const std::optional<CupsApi> api = []() -> std::optional<CupsApi> {
    // RTLD_NOW makes unresolved functions fail here rather than in the middle of a request. The
    // handle is not closed after success, because the pointers in the table lead into the library.
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    CupsApi loaded{};
    bool complete = true;
    const auto take = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
      complete = complete && function != nullptr;
    };
    take(loaded.newRequest, "ippNewRequest");
    take(loaded.addString, "ippAddString");
    take(loaded.addStrings, "ippAddStrings");
    take(loaded.deleteMessage, "ippDelete");
    take(loaded.findAttribute, "ippFindAttribute");
    take(loaded.getCount, "ippGetCount");
    take(loaded.getString, "ippGetString");
    take(loaded.getInteger, "ippGetInteger");
    take(loaded.doRequest, "cupsDoRequest");
    take(loaded.lastError, "cupsLastError");
    take(loaded.lastErrorString, "cupsLastErrorString");
    take(loaded.user, "cupsUser");
    take(loaded.assembleUri, "httpAssembleURIf");
    // All or nothing: callers use the pointers without checking them, so a library that lacks one
    // function counts as not loaded.
    if (!complete) return std::nullopt;
    return loaded;
  }();
  return api ? &*api : nullptr;
}

// One IPP message, deleted through the library that made it.
class Ipp {
 public:
  Ipp(const CupsApi& cups, ipp_t* message) : cups_(&cups), message_(message) {}
  // The source gives up its message, so that only one of the two objects deletes it. Declaring
  // this constructor also rules out copies.
  Ipp(Ipp&& other) noexcept : cups_(other.cups_), message_(std::exchange(other.message_, nullptr)) {}
  Ipp& operator=(Ipp&&) = delete;
  ~Ipp() {
    if (message_ != nullptr) cups_->deleteMessage(message_);
  }

  std::vector<std::string> keywords(const char* name) const {
    std::vector<std::string> values;
    if (ipp_attribute_t* attr = cups_->findAttribute(message_, name, IPP_TAG_KEYWORD)) {
      for (int i = 0; i < cups_->getCount(attr); ++i) {
        // "none" is the IPP keyword for having no reasons; leaving it out makes an empty list mean
        // just that.
        if (const char* value = cups_->getString(attr, i, nullptr); value && std::string_view(value) != "none") {
          values.emplace_back(value);
        }
      }
    }
    return values;
  }

  std::string text(const char* name) const {
    ipp_attribute_t* attr = cups_->findAttribute(message_, name, IPP_TAG_TEXT);
    // A missing attribute reads as an empty text. The value is copied into the returned string, so
    // it outlives the message.
    const char* value = attr ? cups_->getString(attr, 0, nullptr) : nullptr;
    return value ? value : "";
  }

  std::string uri(const char* name) const {
    ipp_attribute_t* attr = cups_->findAttribute(message_, name, IPP_TAG_URI);
    const char* value = attr ? cups_->getString(attr, 0, nullptr) : nullptr;
    return value ? value : "";
  }

  int enumValue(const char* name) const {
    ipp_attribute_t* attr = cups_->findAttribute(message_, name, IPP_TAG_ENUM);
    // 0 stands for a missing attribute; IPP job and printer states start at 3, so it cannot be
    // mistaken for one.
    return attr ? cups_->getInteger(attr, 0) : 0;
  }

 private:
  const CupsApi* cups_;
  ipp_t* message_;
};

// Sends the request (which libcups then owns) to the CUPS server.
base::Result<Ipp> ask(const CupsApi& cups, ipp_t* request) {
  ipp_t* response = cups.doRequest(CUPS_HTTP_DEFAULT, request, "/");
  // Status codes up to this one are IPP's successes. An error can come with a response, which has
  // no Ipp owner yet and must be deleted here.
  if (response == nullptr || cups.lastError() > IPP_STATUS_OK_CONFLICTING) {
    if (response != nullptr) cups.deleteMessage(response);
    return base::fail(fmt::format("CUPS: {}", cups.lastErrorString()));
  }
  return Ipp(cups, response);
}

}  // namespace

base::Result<CupsJobStatus> askCups(std::string_view cupsJob) {
  int jobId = 0;
  // Without a dash, npos + 1 wraps round to 0 and the whole text is taken as the number.
  const std::string_view number = cupsJob.substr(cupsJob.rfind('-') + 1);
  if (std::from_chars(number.data(), number.data() + number.size(), jobId).ec != std::errc() || jobId <= 0) {
    return base::fail(fmt::format("not a CUPS job: {}", cupsJob));
  }
  const CupsApi* cups = loadCups();
  if (cups == nullptr) return base::fail("CUPS: libcups.so.2 cannot be loaded");

  char uri[HTTP_MAX_URI];
  // localhost is only part of the job's name here; the request itself goes over the default
  // connection that ask uses.
  cups->assembleUri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
  ipp_t* jobRequest = cups->newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  cups->addString(jobRequest, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  cups->addString(jobRequest, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups->user());
  static const char* const jobAttributes[] = {"job-state", "job-state-reasons", "job-printer-uri",
                                              "job-printer-state-message"};
  cups->addStrings(jobRequest, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(jobAttributes),
                   nullptr, jobAttributes);
  const auto job = ask(*cups, jobRequest);
  if (!job) return std::unexpected(job.error());

  CupsJobStatus status;
  status.jobState = job->enumValue("job-state");
  status.jobReasons = job->keywords("job-state-reasons");
  status.jobPrinterMessage = job->text("job-printer-state-message");

  const std::string printerUri = job->uri("job-printer-uri");
  // With no printer to ask, the printer fields keep their defaults and the job's state is still
  // reported.
  if (printerUri.empty()) return status;
  ipp_t* printerRequest = cups->newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups->addString(printerRequest, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.c_str());
  static const char* const printerAttributes[] = {"printer-state", "printer-state-reasons", "printer-state-message"};
  cups->addStrings(printerRequest, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                   std::size(printerAttributes), nullptr, printerAttributes);
  // A printer that cannot be asked leaves the job's own state to decide.
  if (const auto printer = ask(*cups, printerRequest)) {
    status.printerState = printer->enumValue("printer-state");
    status.printerReasons = printer->keywords("printer-state-reasons");
    status.printerMessage = printer->text("printer-state-message");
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
      // Comparing only the start covers the endings: "media-empty-error" matches "media-empty".
      if (reason.starts_with(holding)) return true;
    }
  }
  return false;
}

// The order of the texts is their priority. Callers put a fixed text last, so the detail is not
// left empty.
std::string firstOf(std::initializer_list<std::string> texts) {
  for (const std::string& t : texts) {
    if (!t.empty()) return t;
  }
  return {};
}

}  // namespace

CupsVerdict judgeCupsJob(const CupsJobStatus& s) {
  // A job just stopped still carries the reason for stopping it, not yet why.
  std::vector<std::string> why = s.jobReasons;
  // Without this, the marker alone could become the detail shown, in place of a more useful
  // fallback.
  std::erase(why, "processing-to-stop-point");
  const std::string jobReasons = fmt::format("{}", fmt::join(why, ", "));
  const std::string printerReasons = fmt::format("{}", fmt::join(s.printerReasons, ", "));
  // Final job states are settled before the printer is looked at, so a completed job is done even
  // if its printer has stopped since.
  switch (s.jobState) {
    case IPP_JSTATE_COMPLETED: return {JobState::Done, {}};
    case IPP_JSTATE_CANCELED: return {JobState::Failed, firstOf({jobReasons, "job-canceled"})};
    case IPP_JSTATE_ABORTED: return {JobState::Failed, firstOf({s.jobPrinterMessage, jobReasons, "job-aborted"})};
    default: break;
  }
  // A pending job (3) on a stopped printer (5) is waiting. A printer state of 0, when the printer
  // was not asked, holds nothing.
  const bool held = s.jobState == IPP_JSTATE_HELD || s.jobState == IPP_JSTATE_STOPPED ||
                    s.printerState == IPP_PSTATE_STOPPED || holds(s.printerReasons);
  if (!held) return {JobState::Sent, {}};
  // Messages come before keywords: with both messages empty and the printer reason
  // "media-jam-error", that reason is the detail.
  return {JobState::Waiting, firstOf({s.printerMessage, s.jobPrinterMessage, printerReasons, jobReasons, "held"})};
}

}  // namespace tankwright::printing
