#include "mod/calculate_mod.hpp"

#include <algorithm>
#include <cmath>

namespace tankwright::mod {

// The build keeps floating-point contraction off (no fused multiply-add), so
// each step below rounds to 32 bits exactly as written.
std::int32_t CalculateMOD(float oxygenPercent, float heliumPercent) {
  float nitrogenPercent = (100.0f - oxygenPercent) - heliumPercent;
  if (nitrogenPercent < 0.0f) nitrogenPercent = 0.0f;
  const float modOxygen = 10.0f * (1.4f / (oxygenPercent / 100.0f) - 1.0f);
  float modNitrogen = 999.0f;
  if (nitrogenPercent > 0.0f) modNitrogen = (3.95f / (nitrogenPercent / 100.0f) - 1.0f) * 10.0f;
  const double depth = std::min(static_cast<double>(modOxygen), static_cast<double>(modNitrogen));
  return static_cast<std::int32_t>(std::trunc(depth));
}

}  // namespace tankwright::mod
