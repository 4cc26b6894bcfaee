#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cylinders/findings.hpp"

namespace tankwright::cylinders {

// The findings in words for a reader of the fill book, German for "de" and
// English otherwise, joined by " | ": "Hydro fällig seit 03/2026 | nicht für
// Sauerstoff gereinigt".
std::string describeFindings(const std::vector<Finding>& found, std::string_view language);

}  // namespace tankwright::cylinders
