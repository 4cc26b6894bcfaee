#include "storage/page_marks.hpp"

namespace tankwright::storage {

PageMarks::Marks* PageMarks::find(std::uint32_t dataVersion, const std::string& search) {
  if (dataVersion != version_) {
    marks_.clear();
    version_ = dataVersion;
  }
  if (const auto found = marks_.find(search); found != marks_.end()) return &found->second;
  if (search.size() > maxSearchBytes) return nullptr;
  // Like the totals: starting afresh is simpler than choosing what to keep.
  if (marks_.size() >= maxTexts) marks_.clear();
  return &marks_[search];
}

}  // namespace tankwright::storage
