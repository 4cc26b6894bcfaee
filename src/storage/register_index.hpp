#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tankwright::storage {

// The register's serials and owners in serial order, folded to lower case,
// so that a search reads a few hundred kilobytes instead of every row of the
// table. Kept under the Saver's lock for one data version of the file.
//
// Owners are kept once each: a shop's customers and schools own several
// cylinders, so a search reads the distinct owners and the serials, and
// the total is the sum of the matching owners' counts and the serials
// matched beside them, without a step per match.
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
  // key: the serial's key (cylinders::serialKey), as the register keeps it.
  void add(std::int64_t id, std::string_view serial, std::string_view key, std::string_view owner);

  // Cylinders whose serial or owner holds search, ASCII letters without
  // regard to case, or whose serial's key holds the search's key ("zr4711"
  // finds "ZR-4711"); offset and limit pick the page. The first search after
  // the adds lets go of what only adding needed.
  Found find(std::string_view search, std::int64_t limit, std::int64_t offset);

 private:
  // Texts laid end to end, each folded to lower case, with where each
  // begins: one block to scan instead of one string per text.
  class Texts {
   public:
    void add(std::string_view text);
    std::size_t size() const { return starts_.size(); }
    // Calls hit(i) once for each text i that holds needle (folded like the
    // texts; not empty), in order.
    template <class Hit>
    void eachHolding(std::string_view needle, Hit&& hit) const;
    void shrink();

   private:
    std::size_t endOf(std::size_t i) const { return i + 1 < starts_.size() ? starts_[i + 1] : text_.size(); }
    // The text that holds position at, searching on from text i.
    std::size_t textAt(std::size_t at, std::size_t i) const;

    std::string text_;
    std::vector<std::uint32_t> starts_;
  };

  std::optional<std::uint64_t> version_;
  std::vector<std::int64_t> ids_;
  Texts serials_;
  Texts keys_;                             // of the serials, in the same order
  Texts owners_;                           // each owner once, folded
  std::vector<std::uint32_t> ownerOf_;     // per cylinder, into owners_
  std::vector<std::uint32_t> ownerCount_;  // cylinders per owner
  // Folded owner to its place in owners_, while cylinders are added.
  std::unordered_map<std::string, std::uint32_t> ownerPlaces_;
};

}  // namespace tankwright::storage
