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

// The cylinder an entry was filled into as it was at the fill: its serial,
// owner and working pressure then, and the findings then. Later changes to
// the register change none of it.
struct CylinderLink {
  std::int64_t CylinderId = 0;
  std::string Serial;
  std::string Owner;
  std::int32_t WorkingPressure = 0;
  std::vector<cylinders::Finding> Findings;

  friend bool operator==(const CylinderLink&, const CylinderLink&) = default;
};

// The diver's signature of an entry: who signed, when (the server's time),
// the drawing as SVG path data in the box of signature_box.hpp, and the
// values of the entry as the diver confirmed them (time, gas, MOD, tank
// pressure, the cylinder's serial).
struct Signature {
  std::string Name;
  std::string Certification;
  std::int64_t SignedAt = 0;
  std::string Path;
  record::Fill Confirmed;
  std::string Cylinder;  // serial; empty without one

  friend bool operator==(const Signature&, const Signature&) = default;
};

// What the log shows of a signature.
struct SignatureMark {
  std::string Name;
  std::int64_t SignedAt = 0;
  bool ChangedAfter = false;  // a correction came after the signature
  std::string Certification;  // the diver's certification number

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
struct LoggedFill {
  Measurement Entry;
  FillExtras Extras;
  std::string SignaturePath;  // read only when a range asks for it
};

// One value of a change: a whole number (tank pressure, MOD), a number with
// a decimal (a cylinder's capacity), a yes/no (retired) or a text.
using FieldValue = std::variant<std::int64_t, float, bool, std::string>;

struct FieldChange {
  std::string Field;  // as the API names it: "tankPressure", "cylinderId", "hydroDue", ...
  FieldValue From;
  FieldValue To;

  friend bool operator==(const FieldChange&, const FieldChange&) = default;
};

// Who changed the record, and when.
struct Stamp {
  std::int64_t Time = 0;  // Unix seconds
  std::string Address;    // the client's
};

// One accepted change of an entry or a cylinder that changed something.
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

struct ImportCounts {
  std::int64_t added = 0;
  std::int64_t updated = 0;
  std::int64_t unchanged = 0;
};

}  // namespace tankwright::storage
