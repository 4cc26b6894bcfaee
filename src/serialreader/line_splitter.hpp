#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tankwright::serialreader {

// Cuts a byte stream into lines: the bytes before a line feed, with one
// carriage return right before it removed. A line and its ending must fit in
// maxLine bytes; a longer one is reported once and skipped up to its line
// feed, so it costs one report and bounded memory however long it is.
class LineSplitter {
 public:
  static constexpr std::size_t maxLine = 1024;

  LineSplitter() { pending_.reserve(256); }

  // Calls onLine(std::string_view) for every line completed by bytes, and
  // onTooLong() as soon as a line is known to be too long. The views passed
  // to onLine are valid only during the call.
  template <class OnLine, class OnTooLong>
  void feed(std::string_view bytes, OnLine&& onLine, OnTooLong&& onTooLong);

 private:
  std::string pending_;     // the start of the current line
  bool skipping_ = false;  // inside a line already reported as too long
};

template <class OnLine, class OnTooLong>
void LineSplitter::feed(std::string_view bytes, OnLine&& onLine, OnTooLong&& onTooLong) {
  while (!bytes.empty()) {
    const auto feedAt = bytes.find('\n');
    if (feedAt == std::string_view::npos) {
      if (skipping_) return;
      // Without its line feed the line already fills the limit: it cannot fit.
      if (pending_.size() + bytes.size() >= maxLine) {
        pending_.clear();
        skipping_ = true;
        onTooLong();
        return;
      }
      pending_.append(bytes);
      return;
    }

    const auto rest = bytes.substr(0, feedAt);
    bytes.remove_prefix(feedAt + 1);
    if (skipping_) {
      skipping_ = false;
      continue;
    }
    if (pending_.size() + rest.size() + 1 > maxLine) {
      pending_.clear();
      onTooLong();
      continue;
    }
    std::string_view line = rest;
    if (!pending_.empty()) {
      pending_.append(rest);
      line = pending_;
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    onLine(line);
    pending_.clear();
  }
}

}  // namespace tankwright::serialreader
