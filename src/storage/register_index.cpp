#include "storage/register_index.hpp"

#include <algorithm>

#include <string.h>

namespace tankwright::storage {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void appendLower(std::string& out, std::string_view text) {
  for (const char c : text) out += lower(c);
}

}  // namespace

void RegisterIndex::clear() {
  version_.reset();
  text_ = std::string();
  starts_ = {};
  owners_ = {};
  ids_ = {};
}

void RegisterIndex::reset(std::uint64_t version) {
  clear();
  version_ = version;
}

void RegisterIndex::add(std::int64_t id, std::string_view serial, std::string_view owner) {
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
  appendLower(text_, serial);
  text_ += '\n';
  owners_.push_back(static_cast<std::uint32_t>(text_.size()));
  appendLower(text_, owner);
  text_ += '\n';
  ids_.push_back(id);
}

RegisterIndex::Found RegisterIndex::find(std::string_view search, std::int64_t limit, std::int64_t offset) const {
  Found found;
  const auto take = [&](std::size_t cylinder) {
    if (found.total >= offset && found.total - offset < limit) found.ids.push_back(ids_[cylinder]);
    ++found.total;
  };
  if (search.empty()) {
    found.total = std::ssize(ids_);
    for (auto i = std::max<std::int64_t>(offset, 0); i < found.total && i - offset < limit; ++i) {
      found.ids.push_back(ids_[static_cast<std::size_t>(i)]);
    }
    return found;
  }
  std::string needle;
  appendLower(needle, search);
  const std::string_view text = text_;
  // The cylinder a match falls in: hits come in order, so it only moves on.
  std::size_t cylinder = 0;
  std::size_t from = 0;
  while (from < text.size()) {
    // glibc's memmem: far fewer comparisons than a scan for the first
    // letter where that letter is common (every owner's "e").
    const void* hit = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    if (hit == nullptr) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    while (cylinder + 1 < starts_.size() && starts_[cylinder + 1] <= at) ++cylinder;
    const std::size_t next = cylinder + 1 < starts_.size() ? starts_[cylinder + 1] : text.size();
    // A match must stay inside one of the two fields, not run across the
    // line break between them.
    const std::size_t fieldEnd = at < owners_[cylinder] ? owners_[cylinder] - 1 : next - 1;
    if (at + needle.size() > fieldEnd) {
      from = at + 1;
      continue;
    }
    take(cylinder);
    from = next;
  }
  return found;
}

}  // namespace tankwright::storage
