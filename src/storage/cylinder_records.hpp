#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cylinders/cylinder.hpp"
#include "cylinders/findings.hpp"
#include "storage/measurement.hpp"

namespace tankwright::storage {

// The cylinder an entry was filled into, with the findings as they were when
// the entry was saved. Serial is read back, not written.
struct CylinderLink {
  std::int64_t CylinderId = 0;
  std::string Serial;
  std::vector<cylinders::Finding> Findings;

  friend bool operator==(const CylinderLink&, const CylinderLink&) = default;
};

// An entry of the fill book with what is kept beside it.
struct Fill {
  Measurement Entry;
  std::optional<CylinderLink> Cylinder;
};

// A cylinder with the shop's rules it is judged by, read together.
struct JudgedCylinder {
  cylinders::Cylinder Cylinder;
  cylinders::Rules Rules;
};

struct CylinderPage {
  std::vector<cylinders::Cylinder> items;
  std::int64_t total = 0;
  cylinders::Rules rules;  // as the page was read
};

// A save of a cylinder is refused, without an error, when its serial is
// another cylinder's or (an update) its id names none.
enum class CylinderOutcome { stored, serial_taken, not_found };

struct CylinderSaved {
  CylinderOutcome outcome = CylinderOutcome::stored;
  cylinders::Cylinder cylinder;  // as stored
};

struct ImportCounts {
  std::int64_t added = 0;
  std::int64_t updated = 0;
  std::int64_t unchanged = 0;
};

}  // namespace tankwright::storage
