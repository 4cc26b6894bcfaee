#include "storage/register_index.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <iterator>
#include <optional>

#include "cylinders/serial.hpp"

namespace tankwright::storage {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void appendLower(std::string& out, std::string_view text) {
  for (const char c : text) out += lower(c);
}

// Sixteen bytes compared at once: the compiler's vector extension, which is
// SSE2 on x86-64 and NEON on ARM where the target has it (plain code where
// it has not).
using Block = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t blockSize = sizeof(Block);
static_assert(std::endian::native == std::endian::little, "a block's first byte is its low byte");

Block load(const char* at) {
  Block block;
  std::memcpy(&block, at, sizeof block);
  return block;
}

Block repeated(char c) { return Block{} + static_cast<unsigned char>(c); }

// Comparing two blocks gives each byte all ones or all zeros; read as two
// words, a block without any set byte is quickly told.
using Words = std::uint64_t __attribute__((vector_size(16)));

// The positions of a word's set bytes, as bit 8 i + 7 for byte i.
constexpr std::uint64_t byteTops = 0x8080808080808080u;

}  // namespace

void RegisterIndex::Texts::add(std::string_view text) {
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
  appendLower(text_, text);
}

void RegisterIndex::Texts::shrink() {
  text_.shrink_to_fit();
  starts_.shrink_to_fit();
}

std::size_t RegisterIndex::Texts::textAt(std::size_t at, std::size_t i) const {
  // Hits come in order and mostly near the one before: gallop from text i
  // (which begins at or before at), then search the last stretch.
  std::size_t low = i;
  std::size_t high = i + 1;
  for (std::size_t step = 1; high < starts_.size() && starts_[high] <= at; step *= 2) {
    low = high;
    high = low + step;
  }
  high = std::min(high, starts_.size());
  const auto next = std::upper_bound(starts_.begin() + static_cast<std::ptrdiff_t>(low) + 1,
                                     starts_.begin() + static_cast<std::ptrdiff_t>(high), at);
  return static_cast<std::size_t>(next - starts_.begin()) - 1;
}

// One pass over the block of text. Positions whose first and last letters
// match the search's are found sixteen at a time; only those are compared
// in full. After a hit the rest of its text is skipped.
template <class Hit>
void RegisterIndex::Texts::eachHolding(std::string_view needle, Hit&& hit) const {
  const std::size_t length = needle.size();
  if (length == 0 || text_.size() < length) return;
  const char* const text = text_.data();
  const std::size_t ends = text_.size() - length + 1;  // where a match may begin
  std::size_t current = 0;                              // the text at and after which hits fall
  // For a position whose first and last letters match the search's: where
  // its text ends if the search is there, inside that one text.
  const auto hitAt = [&](std::size_t at) -> std::optional<std::size_t> {
    if (std::memcmp(text + at, needle.data(), length) != 0) return std::nullopt;
    const std::size_t i = textAt(at, current);
    if (at + length > endOf(i)) return std::nullopt;
    hit(i);
    current = i + 1 < starts_.size() ? i + 1 : i;
    return endOf(i);
  };
  const Block first = repeated(needle.front());
  const Block last = repeated(needle.back());
  // The positions from at on whose first and last letters match.
  const auto candidates = [&](std::size_t at) {
    return reinterpret_cast<Words>((load(text + at) == first) & (load(text + at + length - 1) == last));
  };
  std::size_t at = 0;
  while (at + blockSize <= ends) {
    // Most blocks hold none: skip them two at a time.
    while (at + 2 * blockSize <= ends) {
      const Words pair = candidates(at) | candidates(at + blockSize);
      if ((pair[0] | pair[1]) != 0) break;
      at += 2 * blockSize;
    }
    // Two blocks skipped may leave less than one before the end: the rest
    // is read a byte at a time below.
    if (at + blockSize > ends) break;
    const Words both = candidates(at);
    if ((both[0] | both[1]) == 0) {
      at += blockSize;
      continue;
    }
    std::optional<std::size_t> skip;
    for (std::size_t half = 0; half < 2 && !skip; ++half) {
      for (auto bits = both[half] & byteTops; bits != 0 && !skip; bits &= bits - 1) {
        skip = hitAt(at + 8 * half + static_cast<std::size_t>(std::countr_zero(bits) / 8));
      }
    }
    at = skip.value_or(at + blockSize);
  }
  while (at < ends) {
    const bool candidate = text[at] == needle.front() && text[at + length - 1] == needle.back();
    at = (candidate ? hitAt(at) : std::nullopt).value_or(at + 1);
  }
}

void RegisterIndex::clear() {
  version_.reset();
  ids_ = {};
  serials_ = {};
  keys_ = {};
  owners_ = {};
  ownerOf_ = {};
  ownerCount_ = {};
  ownerPlaces_ = {};
}

void RegisterIndex::reset(std::uint64_t version) {
  clear();
  version_ = version;
}

void RegisterIndex::add(std::int64_t id, std::string_view serial, std::string_view key, std::string_view owner) {
  ids_.push_back(id);
  serials_.add(serial);
  keys_.add(key);
  std::string folded;
  appendLower(folded, owner);
  const auto [place, added] = ownerPlaces_.try_emplace(std::move(folded), static_cast<std::uint32_t>(owners_.size()));
  if (added) {
    owners_.add(place->first);
    ownerCount_.push_back(0);
  }
  ownerOf_.push_back(place->second);
  ++ownerCount_[place->second];
}

RegisterIndex::Found RegisterIndex::find(std::string_view search, std::int64_t limit, std::int64_t offset) {
  if (!ownerPlaces_.empty()) {
    ownerPlaces_ = {};
    ids_.shrink_to_fit();
    ownerOf_.shrink_to_fit();
    ownerCount_.shrink_to_fit();
    serials_.shrink();
    keys_.shrink();
    owners_.shrink();
  }
  // The page holds the matches numbered from to before to, counted from 0.
  const std::int64_t from = std::max<std::int64_t>(offset, 0);
  const std::int64_t to = limit <= 0 ? from
                          : offset > std::numeric_limits<std::int64_t>::max() - limit
                              ? std::numeric_limits<std::int64_t>::max()
                              : offset + limit;
  Found found;
  std::string needle;
  appendLower(needle, search);
  if (needle.empty()) {
    found.total = std::ssize(ids_);
    for (auto i = from; i < std::min(to, found.total); ++i) found.ids.push_back(ids_[static_cast<std::size_t>(i)]);
    return found;
  }

  std::vector<char> ownerHolds(owners_.size());
  owners_.eachHolding(needle, [&](std::size_t owner) {
    ownerHolds[owner] = 1;
    found.total += ownerCount_[owner];
  });
  // Cylinders found by their serial (as typed or by its key) alone, in order.
  std::vector<std::uint32_t> bySerial;
  serials_.eachHolding(needle, [&](std::size_t cylinder) {
    if (ownerHolds[ownerOf_[cylinder]] == 0) bySerial.push_back(static_cast<std::uint32_t>(cylinder));
  });
  if (const auto key = cylinders::serialKey(search); !key.empty()) {
    std::vector<std::uint32_t> byKey;
    keys_.eachHolding(key, [&](std::size_t cylinder) {
      if (ownerHolds[ownerOf_[cylinder]] == 0) byKey.push_back(static_cast<std::uint32_t>(cylinder));
    });
    std::vector<std::uint32_t> both;
    both.reserve(bySerial.size() + byKey.size());
    std::ranges::set_union(bySerial, byKey, std::back_inserter(both));
    bySerial = std::move(both);
  }
  found.total += std::ssize(bySerial);

  const std::int64_t end = std::min(to, found.total);
  if (found.total == std::ssize(bySerial)) {
    for (auto i = from; i < end; ++i) found.ids.push_back(ids_[bySerial[static_cast<std::size_t>(i)]]);
    return found;
  }
  // Some owner matched: walk the cylinders in order up to the page's end.
  std::int64_t match = 0;
  std::size_t serial = 0;
  for (std::size_t cylinder = 0; cylinder < ids_.size() && match < end; ++cylinder) {
    const bool serialHolds = serial < bySerial.size() && bySerial[serial] == cylinder;
    if (serialHolds) ++serial;
    if (!serialHolds && ownerHolds[ownerOf_[cylinder]] == 0) continue;
    if (match >= from) found.ids.push_back(ids_[cylinder]);
    ++match;
  }
  return found;
}

}  // namespace tankwright::storage
