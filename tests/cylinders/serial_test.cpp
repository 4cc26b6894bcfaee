#include "cylinders/serial.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tankwright::cylinders {
namespace {

TEST(Serial, KeptAsTypedInNfcWithoutWhatShowsNothingAtItsEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {"  ZR-4711 ", "ZR-4711"},
      {"\u00A0\u200B\tZR-4711\uFEFF\u3000\u2060", "ZR-4711"},
      {"ZR 4711", "ZR 4711"},                // inside, as typed
      {"ZR\u200B4711", "ZR\u200B4711"},
      {"ＺＲ４７１１", "ＺＲ４７１１"},        // compatibility forms are the key's business
      {"Ze\u0301-1", "Z\u00E9-1"},           // composed
      {"\u212B-7", "\u00C5-7"},              // the Ångström sign is the letter Å
      {"\u200B \u00A0\uFEFF", ""},
      {"", ""},
      {"\xFF" "AB ", "\xFF" "AB "},           // not UTF-8: left for the checks to refuse
  };
  for (const auto& [typed, kept] : cases) EXPECT_EQ(tidySerial(typed), kept) << typed;
}

TEST(Serial, OneKeyForEveryWayOfTypingOneSerial) {
  // Each group is one serial; no two groups share a key.
  const std::vector<std::vector<std::string>> groups = {
      {"ZR-4711", "zr 4711", "ＺＲ４７１１", "ZR\u200B4711", "\u00A0ZR4711", "Zr.47/11", "ZR\u20114711",
       "ZR\u20144711", "ZR\u22124711", "zr\u00AD4711", "ZR\t4711", "ZR\uFEFF4711", "ＺＲ－４７１１", "ZR\u30004711",
       "ZR\u20444711", "ZR\u2215\u202F4711", "ZR\u2E3A4711", "ZR\u00A04711"},
      {"ZR-4712"},
      {"ZR4711A", "zr-4711-a"},
      {"Straße-1", "STRASSE 1", "strasse1"},
      {"Zé-1", "ZE\u0301 1", "z\u00C9.1"},
      {"Z\u0154-1", "ZR-\u0301 1"},  // a mark after a hyphen lands on the letter, as typed without it
      {"ﬁ-9", "FI9"},
      {"Ω1", "\u2126 1", "ω1"},
  };
  std::vector<std::string> keys;
  for (const auto& group : groups) {
    const auto key = serialKey(group.front());
    EXPECT_FALSE(key.empty()) << group.front();
    for (const auto& serial : group) EXPECT_EQ(serialKey(serial), key) << serial << " vs " << group.front();
    for (const auto& other : keys) EXPECT_NE(key, other) << group.front();
    keys.push_back(key);
  }
  // Nothing but separators and what shows nothing: no serial at all.
  EXPECT_EQ(serialKey(" -./\u200B\u2013 "), "");
  // Bytes that are not UTF-8 still give a key, and only equal text the same one.
  EXPECT_EQ(serialKey("A\xFF" "1"), serialKey("a\xFF" "1"));
  EXPECT_NE(serialKey("A\xFF" "1"), serialKey("A1"));
}

// ASCII serials take a short way to their key; a letter beyond ASCII in
// front sends the same text the whole way, which must agree.
TEST(Serial, AsciiSerialsGetTheKeyOfTheWholeRules) {
  std::vector<std::string> serials = {"ZR-4711", "zr 4711.A/b", "  SN_00042\t", "a~b|c", ""};
  for (int c = 1; c < 0x80; ++c) serials.push_back(std::string("X") + static_cast<char>(c) + "9");
  for (const auto& serial : serials) EXPECT_EQ("\u00E9" + serialKey(serial), serialKey("\u00E9" + serial)) << serial;
}

}  // namespace
}  // namespace tankwright::cylinders
