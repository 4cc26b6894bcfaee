/*
 * Rounds to tenths by scaling up and back: 0.25 becomes 2.5, 3, then 0.3.
 */
#include "record/fill.hpp"

#include <cmath>

namespace tankwright::record {

float round(float value) { return static_cast<float>(std::round(static_cast<double>(value) * 10) / 10); }

}  // namespace tankwright::record
