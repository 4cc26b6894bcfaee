#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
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

// The diver's signature of an entry: who signed, when (the server's time),
// the drawing as SVG path data in the box of signature_box.hpp, and the
// values of the entry as the diver confirmed them.
struct Signature {
  std::string Name;
  std::string Certification;
  std::int64_t SignedAt = 0;
  std::string Path;
  std::int64_t Timestamp = 0;
  float Oxygen = 0;
  float Helium = 0;
  std::int32_t Mod = 0;
  std::int32_t TankPressure = 0;
  std::string Cylinder;  // serial; empty without one

  friend bool operator==(const Signature&, const Signature&) = default;
};

// What the log shows of a signature.
struct SignatureMark {
  std::string Name;
  std::int64_t SignedAt = 0;
  bool ChangedAfter = false;  // a correction came after the signature

  friend bool operator==(const SignatureMark&, const SignatureMark&) = default;
};

// What is kept beside an entry of the fill book.
struct FillExtras {
  std::optional<CylinderLink> Cylinder;
  std::optional<SignatureMark> Signature;
  std::int64_t Corrections = 0;

  friend bool operator==(const FillExtras&, const FillExtras&) = default;
};

// An entry of the fill book with what is kept beside it.
struct Fill {
  Measurement Entry;
  FillExtras Extras;
  std::string SignaturePath;  // read only when a range asks for it
};

// One value of a correction: a number (tank pressure, MOD) or a text.
using FieldValue = std::variant<std::int64_t, std::string>;

struct FieldChange {
  std::string Field;  // as the API names it: "tankPressure", "cylinderId", ...
  FieldValue From;
  FieldValue To;

  friend bool operator==(const FieldChange&, const FieldChange&) = default;
};

// One accepted correction of an entry that changed something.
struct Revision {
  std::int64_t Time = 0;
  std::string Address;
  std::vector<FieldChange> Changes;

  friend bool operator==(const Revision&, const Revision&) = default;
};

// A signature is refused, without an error, for an entry that does not
// exist or is signed already.
enum class SignOutcome { stored, not_found, already_signed };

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
