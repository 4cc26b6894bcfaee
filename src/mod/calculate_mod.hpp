#pragma once

#include <cstdint>

namespace tankwright::mod {

// The maximum operating depth in whole metres of a mix of oxygen and helium
// (percent), limited by 1.4 bar of oxygen and 3.95 bar of nitrogen. Every
// step is a 32-bit float operation, so results match the table the blenders
// know (pure oxygen gives 3, air gives 40).
std::int32_t CalculateMOD(float oxygenPercent, float heliumPercent);

}  // namespace tankwright::mod
