#pragma once

#include <string>
#include <vector>

#include "storage/saver.hpp"
#include "storage/storage.hpp"

namespace tankwright::test {

// Writes a new entry (no cylinder) the way the fill book does, in a
// transaction of its own; its id comes back.
inline base::Result<std::string> addEntry(storage::Storage& store, const storage::Measurement& entry) {
  std::string id;
  auto written = store.database().Write([&](storage::Writes& writes) -> base::Result<storage::Ending> {
    auto added = writes.addFill(entry, std::nullopt);
    if (!added) return std::unexpected(added.error());
    id = *added;
    return storage::Ending::commit;
  });
  if (!written) return std::unexpected(written.error());
  return id;
}

// Corrects entry id's four values as the fill book does (no cylinder).
inline base::Result<bool> correctEntry(storage::Storage& store, const std::string& id,
                                       const storage::Correction& correction) {
  bool changed = false;
  auto written = store.database().Write([&](storage::Writes& writes) -> base::Result<storage::Ending> {
    auto done = writes.correctFill(id, correction, std::nullopt, {.Time = 1, .Address = "192.0.2.1"});
    if (!done) return std::unexpected(done.error());
    changed = *done;
    return storage::Ending::commit;
  });
  if (!written) return std::unexpected(written.error());
  return changed;
}

// A page of the log's entries alone, as a test compares them.
struct EntryPage {
  std::vector<storage::Measurement> items;
  std::int64_t total = 0;
};

inline base::Result<EntryPage> listEntries(storage::Storage& store, std::int64_t limit, std::int64_t offset,
                                           const std::string& search) {
  auto page = store.fills().ListMeasurements({.limit = limit,
                                                .offset = offset,
                                                .search = search,
                                                .serialKey = {},
                                                .cylinder = std::nullopt,
                                                .withCylinder = false,
                                                .withSignature = false});
  if (!page) return std::unexpected(page.error());
  EntryPage entries{.items = {}, .total = page->total};
  for (auto& fill : page->items) entries.items.push_back(std::move(fill.Entry));
  return entries;
}

}  // namespace tankwright::test
