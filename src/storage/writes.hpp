#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "storage/cylinder_records.hpp"
#include "storage/measurement.hpp"

namespace tankwright::storage {

class Saver;

// The four values of an entry a correction may change.
struct Correction {
  std::int32_t TankPressure = 0;
  std::int32_t Mod = 0;
  std::string Blender;
  std::string Customer;
};

// What one transaction may read and change. It exists only inside
// Saver::Write, under the database's lock: whatever it reads holds until the
// commit. Nothing here changes a stored entry, its link or a cylinder without
// writing the revision of the change with it, and nothing changes or removes
// a revision or a signature.
class Writes {
 public:
  base::Result<std::optional<Measurement>> entry(std::string_view id);
  base::Result<std::optional<CylinderLink>> link(std::string_view id);
  base::Result<std::optional<JudgedCylinder>> cylinder(std::int64_t id);
  // The registered cylinder whose serial has this key (see cylinders::serialKey).
  base::Result<std::optional<cylinders::Cylinder>> cylinderByKey(std::string_view key);

  // A new entry, with the cylinder it was filled into; its id comes back.
  base::Result<std::string> addFill(const Measurement& fill, const std::optional<CylinderLink>& cylinder);
  // Changes an existing entry and, when another one is given, its cylinder
  // (its own cylinder again leaves the link as it was stamped); when that
  // changes a value, writes the revision (when, from where, each field old
  // and new). Whether anything changed comes back.
  base::Result<bool> correctFill(std::string_view id, const Correction& correction,
                                 const std::optional<CylinderLink>& cylinder, const Stamp& stamp);
  // Keeps the signature with the entry's values as they are now.
  base::Result<SignOutcome> sign(std::string_view id, const Signature& signature);

  // A new cylinder; its id comes back.
  base::Result<std::int64_t> addCylinder(const cylinders::Cylinder& cylinder, std::int64_t now);
  // Changes a registered cylinder to after (its Id names it) and writes the
  // revision of what changed. Whether anything changed comes back.
  base::Result<bool> changeCylinder(const cylinders::Cylinder& after, const Stamp& stamp);
  base::Result<> setRules(const cylinders::Rules& rules);

 private:
  friend class Saver;
  explicit Writes(Saver& saver) : saver(&saver) {}
  // Links an entry to its cylinder as it is now (a new link or a new cylinder).
  base::Result<> linkCylinder(std::string_view measurementId, const CylinderLink& link);
  Saver* saver;
};

// What a transaction ends with when it did not fail: keep its changes, or
// take them back (a dry run goes through the very same writes).
enum class Ending { commit, roll_back };

using WriteFunction = std::function<base::Result<Ending>(Writes&)>;

}  // namespace tankwright::storage
