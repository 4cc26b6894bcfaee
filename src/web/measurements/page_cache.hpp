#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "response/http_response.hpp"
#include "web/measurements/list_query.hpp"

namespace tankwright::web::measurements {

// The answers to the last few different list requests, each with the log
// version it was made under. Every open page asks for the same first page
// after each change of the log, and between changes the answer is the same
// bytes: it is made once per change instead of once per request.
class PageCache {
 public:
  static constexpr std::size_t capacity = 4;
  // Larger answers (long pages) are not kept: at most capacity of these.
  static constexpr std::size_t largestKept = 64 * 1024;

  // The answer kept for query, if it was made under version.
  std::optional<response::Response> find(const ListQuery& query, std::uint64_t version);
  // Keeps answer for query under version, in place of the least recently used.
  void keep(const ListQuery& query, std::uint64_t version, const response::Response& answer);

 private:
  struct Entry {
    ListQuery query;
    std::uint64_t version = 0;
    response::Response answer;
    std::uint64_t used = 0;
  };

  std::mutex mu_;
  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
};

}  // namespace tankwright::web::measurements
