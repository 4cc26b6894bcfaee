/*
 * Compares CalculateMOD with a table of oxygen and helium shares and their whole-number results.
 */
#include "mod/calculate_mod.hpp"

#include <gtest/gtest.h>

namespace tankwright::mod {
namespace {

// Helium counts too: 21 of oxygen gives 40 by itself and 56 with 35 of helium.
TEST(CalculateMOD, ThirtyTwoBitStepsGiveTheBlendersTable) {
  const struct {
    float oxygen;
    float helium;
    std::int32_t mod;
  } cases[] = {
      {21, 0, 40},  {32, 0, 33},  {36, 0, 28},   {40, 0, 25},   {50, 0, 18},  {100, 0, 3},
      {18, 45, 67}, {21, 35, 56}, {10, 70, 130}, {12, 88, 106}, {80, 50, 7},  {0.5f, 99.5f, 999},
  };
  for (const auto& c : cases) EXPECT_EQ(CalculateMOD(c.oxygen, c.helium), c.mod) << c.oxygen << "/" << c.helium;
}

}  // namespace
}  // namespace tankwright::mod
