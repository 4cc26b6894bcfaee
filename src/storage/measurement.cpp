/*
 * Rounds a float to one decimal, halves away from zero.
 */
#include "storage/measurement.hpp"

#include <cmath>

namespace tankwright::storage {

float round(float value) { return static_cast<float>(std::round(static_cast<double>(value) * 10) / 10); }

}  // namespace tankwright::storage
