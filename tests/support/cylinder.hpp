#pragma once

#include <chrono>
#include <string>

#include "cylinders/cylinder.hpp"

namespace tankwright::test {

// A cylinder that passes every check of the register and is due for nothing
// before 2027.
inline cylinders::Cylinder cylinder(std::string serial, std::string owner = "Anna") {
  using namespace std::chrono;
  cylinders::Cylinder c;
  c.Serial = std::move(serial);
  c.Owner = std::move(owner);
  c.Capacity = 12;
  c.WorkingPressure = 232;
  c.Material = "steel";
  c.HydroDue = 2029y / May;
  c.InspectionDue = 2027y / November;
  c.OxygenCleanSince = 2026y / February / 1d;
  return c;
}

}  // namespace tankwright::test
