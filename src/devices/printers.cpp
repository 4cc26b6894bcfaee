/*
 * Runs lpstat and turns the text it prints into a sorted list of printer names. ListPrinters calls
 * listCupsPrinter, which tries lpstat -a and then, if that fails or prints only white space,
 * lpstat -p. printerNames cuts either output into lines, and firstWords finds the name in each.
 * Errors travel up as results until ListPrinters drops them.
 */
#include "devices/printers.hpp"

#include <array>
#include <set>

#include <fmt/format.h>

#include "base/child_process.hpp"
#include "base/utf8.hpp"

namespace tankwright::devices {

namespace {

constexpr std::size_t maxLine = 64 * 1024;  // with its line feed

// The length in bytes of the white space character (Unicode White_Space)
// that starts text, or 0.
std::size_t spaceLength(std::string_view text) {
  // text must not be empty, as front() reads its first byte; the callers compare their index with
  // the size first.
  const auto c = static_cast<unsigned char>(text.front());
  if (c < 0x80) return (c == ' ' || (c >= '\t' && c <= '\r')) ? 1 : 0;
  const auto decoded = base::decode_utf8(text);
  // Malformed UTF-8 counts as part of a word, not as a space.
  if (!decoded) return 0;
  const char32_t cp = decoded->code_point;
  const bool space = cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
                     cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
  return space ? decoded->length : 0;
}

std::size_t characterLength(std::string_view text) {
  const auto decoded = base::decode_utf8(text);
  // One byte for malformed input, so that the loop in firstWords still moves on.
  return decoded ? decoded->length : 1;
}

// The first two words of line, split at runs of white space.
std::array<std::string_view, 2> firstWords(std::string_view line) {
  // Views into line, valid only while its text lives; a missing word stays empty. "printer HP1 is
  // idle" gives "printer" and "HP1".
  std::array<std::string_view, 2> words;
  std::size_t found = 0;
  std::size_t i = 0;
  while (i < line.size() && found < words.size()) {
    if (const auto space = spaceLength(line.substr(i)); space > 0) {
      i += space;
      continue;
    }
    const std::size_t start = i;
    while (i < line.size() && spaceLength(line.substr(i)) == 0) i += characterLength(line.substr(i));
    words[found++] = line.substr(start, i - start);
  }
  return words;
}

bool blank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto space = spaceLength(text.substr(i));
    if (space == 0) return false;
    i += space;
  }
  return true;
}

// The standard output of `lpstat flag`, or why it could not be had.
base::Result<std::string> lpstat(const char* flag, std::chrono::milliseconds limit) {
  const std::array<std::string, 1> args{flag};
  // Only standard output lists printers; a complaint on standard error is no name.
  auto run = base::run_program("lpstat", args, limit, base::Capture::stdout_only);
  if (!run) return std::unexpected(run.error());
  if (!run->succeeded()) return base::fail(run->status_text());
  return std::move(run->output);
}

}  // namespace

base::Result<std::vector<std::string>> printerNames(std::string_view output) {
  std::set<std::string> names;  // byte order
  while (!output.empty()) {
    const auto feed = output.find('\n');
    std::string_view line = output.substr(0, feed);
    // A line of 65535 bytes still fits with its feed, one of 65536 fails, and the names gathered
    // so far are lost with it.
    if (line.size() >= maxLine) return base::fail("reading lpstat output: line longer than 64 KiB");
    // After a last line without a feed, npos + 1 would wrap to 0, remove nothing and keep the loop
    // running forever.
    output.remove_prefix(feed == std::string_view::npos ? output.size() : feed + 1);
    const auto [first, second] = firstWords(line);
    if (first.empty()) continue;
    // A line of "printer" alone has no second word and gives "printer" as the name.
    const auto name = (first == "printer" && !second.empty()) ? second : first;
    names.emplace(name);
  }
  return std::vector<std::string>(names.begin(), names.end());
}

base::Result<std::vector<std::string>> listCupsPrinter(std::chrono::milliseconds limit) {
  // Each run gets the whole limit, so the default of 10 seconds allows about 20 in all.
  auto accepting = lpstat("-a", limit);
  if (accepting && !blank(*accepting)) return printerNames(*accepting);
  auto printers = lpstat("-p", limit);
  if (!printers) {
    // "<nil>" fills the first place when -a succeeded but printed only white space.
    return base::fail(fmt::format("lpstat not available or failed: {} / {}",
                                  accepting ? std::string("<nil>") : accepting.error().message(),
                                  printers.error().message()));
  }
  return printerNames(*printers);
}

std::vector<std::string> ListPrinters(const Discovery& where) {
  std::vector<std::string> list{""};
  if (auto names = listCupsPrinter(where.lpstat_limit)) list.insert(list.end(), names->begin(), names->end());
  return list;
}

}  // namespace tankwright::devices
