/*
 * Checks that spelling variants of a stored serial count as the same serial. They are refused with
 * 409 both for a new cylinder and for a change to another one, and a search in lower case, without
 * the hyphen, still finds the cylinder.
 */
#include <gtest/gtest.h>

#include "cylinders_api_fixture.hpp"

namespace tankwright::web::cylinders {
namespace {

TEST_F(CylindersApiTest, OneCylinderHasOneSerialHoweverItIsTyped) {
  add(validCylinder("ZR-4711"));
  const auto other = add(validCylinder("DE-1"));
  const auto taken = R"("code":"serial_taken","serial":"ZR-4711")";
  // Another case and a blank, full-width letters and digits, a zero-width space.
  for (const char* serial : {"zr 4711", "ＺＲ４７１１", "ZR\u200B4711"}) {
    auto w = post(validCylinder(serial));
    EXPECT_EQ(w.status, 409) << serial;
    EXPECT_EQ(w.body, errorBody("a cylinder with this serial number exists: ZR-4711", taken)) << serial;
    auto change = validCylinder(serial);
    // The id is that of DE-1, so the serial clashes with another row and not with the cylinder's
    // own.
    change["id"] = other;
    w = call("PUT", "/api/cylinders", {}, boost::json::serialize(change));
    EXPECT_EQ(w.status, 409) << serial;
    EXPECT_EQ(w.body, errorBody("a cylinder with this serial number exists: ZR-4711", taken)) << serial;
  }
  // The refused requests left no trace: still two rows, with their serials as first typed.
  EXPECT_EQ(query("SELECT group_concat(serial, ',') FROM (SELECT serial FROM cylinders ORDER BY id)"), "ZR-4711,DE-1");
  for (const char* search : {"q=zr4711", "q=zr%204711"}) {
    const auto found = boost::json::parse(call("GET", "/api/cylinders", search).body);
    EXPECT_EQ(found.at("total"), 1) << search;
    const auto& items = found.at("items").as_array();
    ASSERT_EQ(items.size(), 1u) << search;
    EXPECT_EQ(items[0].at("serial"), "ZR-4711") << search;
  }
}

}  // namespace
}  // namespace tankwright::web::cylinders
