#pragma once

namespace tankwright::record {

// The one-decimal rounding applied to the gas and climate values on every
// write and read: computed in double, halves away from zero, then narrowed.
float round(float value);

}  // namespace tankwright::record
