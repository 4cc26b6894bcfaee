#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cylinders/serial.hpp"
#include "storage/register_index.hpp"

namespace tankwright::storage {
namespace {

struct Row {
  std::int64_t id = 0;
  std::string serial;
  std::string owner;
};

std::string folded(std::string text) {
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string upper(std::string text) {
  for (auto& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// What a search finds, by its definition: the cylinders, in the register's
// order, whose serial or owner holds the text, ASCII letters in any case, or
// whose serial's key holds the text's key.
std::vector<std::int64_t> matching(const std::vector<Row>& rows, const std::string& search) {
  std::vector<std::int64_t> ids;
  const auto needle = folded(search);
  const auto key = cylinders::serialKey(search);
  for (const auto& row : rows) {
    if (folded(row.serial).find(needle) != std::string::npos || folded(row.owner).find(needle) != std::string::npos ||
        (!key.empty() && cylinders::serialKey(row.serial).find(key) != std::string::npos)) {
      ids.push_back(row.id);
    }
  }
  return ids;
}

// A register whose texts have every length from empty to longer than two
// of the index's blocks, owners that come back in other cases, letters
// beyond ASCII, and owners that hold each other ("Koch", "Hannah Koch").
std::vector<Row> sampleRegister() {
  const std::vector<std::string> owners = {
      "Hannah Koch", "KOCH",   "Tauchschule Nord", "Müller", "", "Dive Center Süd", "kochschule",
      "A",           "ÄÖÜ äöü", "Laura Hoffmann-Schmidt-Wagner und Söhne GmbH & Co. KG",
  };
  std::mt19937 random(20261217);
  std::vector<Row> rows;
  for (int i = 0; i < 3000; ++i) {
    std::string serial = "SN-" + std::to_string(10000 + i);
    // Serials of 0 to 40 characters, some with letters of an owner in them.
    serial = serial.substr(0, random() % 9) + (random() % 7 == 0 ? "koch" : "") +
             std::string(random() % 33, static_cast<char>('a' + random() % 26));
    if (i % 500 == 0) serial.clear();
    auto owner = owners[random() % owners.size()];
    if (random() % 3 == 0) owner = upper(owner);
    rows.push_back({.id = 7 * i + 3, .serial = serial, .owner = owner});
  }
  return rows;
}

RegisterIndex indexOf(const std::vector<Row>& rows) {
  RegisterIndex index;
  index.reset(1);
  for (const auto& row : rows) index.add(row.id, row.serial, cylinders::serialKey(row.serial), row.owner);
  return index;
}

TEST(RegisterIndexTest, FindsWhatTheDefinitionFindsOnEveryPage) {
  const auto rows = sampleRegister();
  auto index = indexOf(rows);
  std::vector<std::string> searches = {
      "", "koch", "KoCh", "a", "A", "ü", "Ü", "ÄÖÜ", "sn-1", "-", " ", "& co. kg", "söhne gmbh & co. kg",
      "x", "zz",
      // By the serial's key only.
      "sn1", "SN 10", "ｓｎ－１００", "s.n/1",
      // Longer than any text.
      std::string(60, 'a'),
  };
  // Across two texts side by side: a serial and its owner, two serials,
  // two owners.
  const auto tail = [](const std::string& text) {
    return text.substr(text.size() - std::min<std::size_t>(text.size(), 3));
  };
  for (std::size_t i = 1; i < 40; ++i) {
    searches.push_back(tail(rows[i].serial) + rows[i].owner.substr(0, 2));
    searches.push_back(tail(rows[i].serial) + rows[i + 1].serial.substr(0, 2));
    searches.push_back(tail(rows[i].owner) + rows[i + 1].owner.substr(0, 2));
  }
  // Pieces of the register's own texts, at every place and length.
  std::mt19937 random(4711);
  for (int i = 0; i < 60; ++i) {
    const auto& row = rows[random() % rows.size()];
    const auto& text = i % 2 == 0 ? row.serial : row.owner;
    if (text.empty()) continue;
    const auto start = random() % text.size();
    searches.push_back(text.substr(start, 1 + random() % (text.size() - start)));
  }
  for (const auto& search : searches) {
    SCOPED_TRACE("search \"" + search + "\"");
    const auto expected = matching(rows, search);
    const auto total = std::ssize(expected);
    struct Page {
      std::int64_t limit;
      std::int64_t offset;
    };
    const auto last = std::max<std::int64_t>(total - 1, 0);
    for (const auto [limit, offset] : {Page{20, 0}, Page{7, 3}, Page{1, last}, Page{200, total / 2}, Page{20, total},
                                       Page{20, total + 5}, Page{5000, 0}}) {
      const auto found = index.find(search, limit, offset);
      EXPECT_EQ(found.total, total);
      const auto from = std::clamp<std::int64_t>(offset, 0, total);
      const auto to = std::min(total, from + limit);
      EXPECT_EQ(found.ids, std::vector<std::int64_t>(expected.begin() + from, expected.begin() + to))
          << "limit " << limit << ", offset " << offset;
    }
  }
}

TEST(RegisterIndexTest, HoldsOneVersionAndStartsOverForTheNext) {
  const std::vector<Row> first = {{1, "AB-1", "Koch"}, {2, "AB-2", "Koch"}, {3, "KOCH-3", "Berg"}};
  auto index = indexOf(first);
  EXPECT_TRUE(index.holds(1));
  EXPECT_FALSE(index.holds(2));
  EXPECT_EQ(index.find("koch", 10, 0).ids, matching(first, "koch"));

  // The same owners again under a new version, found as often as they are
  // now, not as they were.
  const std::vector<Row> second = {{4, "AB-4", "Koch"}, {5, "ZZ-5", "Berg"}};
  index.reset(2);
  for (const auto& row : second) index.add(row.id, row.serial, cylinders::serialKey(row.serial), row.owner);
  EXPECT_TRUE(index.holds(2));
  const auto found = index.find("koch", 10, 0);
  EXPECT_EQ(found.ids, matching(second, "koch"));
  EXPECT_EQ(found.total, 1);

  index.clear();
  EXPECT_FALSE(index.holds(2));
  EXPECT_EQ(index.find("", 10, 0).total, 0);
}

}  // namespace
}  // namespace tankwright::storage
