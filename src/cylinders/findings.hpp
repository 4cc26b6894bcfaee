#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cylinders/cylinder.hpp"

namespace tankwright::cylinders {

// What a fill station must know about a cylinder before it fills it, in the
// order they are reported.
enum class Code {
  retired,
  hydro_overdue,
  inspection_overdue,
  oxygen_service,
  over_working_pressure,
  hydro_due_soon,
  inspection_due_soon,
};

// stop: the fill should not happen; note: something to see to soon.
enum class Severity { stop, note };

struct Finding {
  Code code;
  std::optional<std::chrono::year_month> due;  // the month concerned, where there is one

  friend bool operator==(const Finding&, const Finding&) = default;
};

std::string_view codeName(Code code);
std::optional<Code> codeFromName(std::string_view name);
Severity severity(Code code);
std::string_view severityName(Severity severity);

// What there is to say about filling cylinder on day (the fill's local
// date) with oxygen percent to tankPressure bar. Without oxygen or pressure
// (the register's view of today) their findings are left out.
std::vector<Finding> findings(const Cylinder& cylinder, const Rules& rules, std::chrono::year_month_day day,
                              std::optional<float> oxygen, std::optional<std::int32_t> tankPressure);

bool anyStop(const std::vector<Finding>& found);

// The findings as the fill book keeps them beside an entry:
// "hydro_overdue@2026-03 oxygen_service". Reading skips what it does not know.
std::string encodeFindings(const std::vector<Finding>& found);
std::vector<Finding> decodeFindings(std::string_view text);

}  // namespace tankwright::cylinders
