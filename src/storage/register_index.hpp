#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tankwright::storage {

// The register's serials and owners in serial order, in one block of text,
// so that a search reads a few hundred kilobytes instead of every row of the
// table. Kept under the Saver's lock for one data version of the file.
class RegisterIndex {
 public:
  struct Found {
    std::vector<std::int64_t> ids;  // the page asked for, in serial order
    std::int64_t total = 0;          // every match
  };

  bool holds(std::uint64_t version) const { return version_ == version; }
  void clear();
  // Starts over for version; cylinders are then added in serial order.
  void reset(std::uint64_t version);
  void add(std::int64_t id, std::string_view serial, std::string_view owner);

  // Cylinders whose serial or owner holds search, ASCII letters without
  // regard to case; offset and limit pick the page.
  Found find(std::string_view search, std::int64_t limit, std::int64_t offset) const;

 private:
  std::optional<std::uint64_t> version_;
  // Per cylinder: serial, '\n', owner, '\n', in lower case.
  std::string text_;
  std::vector<std::uint32_t> starts_;   // of each cylinder's serial
  std::vector<std::uint32_t> owners_;   // of each cylinder's owner
  std::vector<std::int64_t> ids_;
};

}  // namespace tankwright::storage
