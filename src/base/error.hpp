#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace tankwright::base {

// An error value: the text that ends up in log lines and answers. Callers add
// context from the outside in, so a nested failure reads
// "printing failed: lp command failed: exit status 1 (output: ...)".
class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  const std::string& message() const noexcept { return message_; }

  Error wrap(std::string_view context) const {
    return Error(fmt::format("{}: {}", context, message_));
  }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string message_;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}

}  // namespace tankwright::base

template <>
struct fmt::formatter<tankwright::base::Error> : fmt::formatter<std::string_view> {
  auto format(const tankwright::base::Error& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
