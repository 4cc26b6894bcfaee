#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "storage/count_cache.hpp"
#include "storage/kept_answers.hpp"
#include "storage/page_marks.hpp"
#include "storage/register_index.hpp"
#include "storage/stores.hpp"

namespace tankwright::storage {

// What the Saver keeps to answer lists fast: the log's totals by search, the
// marks of its deep pages, the register's search index, and the last answers
// of the log's and the register's pages. One rule for all of it: it holds for
// one data version of the file, and it is dropped when a transaction of ours
// begins or when another connection's commit shows in the version.
struct Kept {
  CountCache counts;
  PageMarks marks;
  RegisterIndex cylinders;
  KeptAnswers<FillQuery> fillPages;
  KeptAnswers<RegisterQuery> registerPages;

  // Drops everything when the file is no longer at version.
  void follow(std::uint64_t version) {
    if (version_ != version) forget();
    version_ = version;
  }
  void forget() {
    counts.clear();
    marks.clear();
    cylinders.clear();
    fillPages.clear();
    registerPages.clear();
    version_.reset();
  }

 private:
  std::optional<std::uint64_t> version_;
};

}  // namespace tankwright::storage
