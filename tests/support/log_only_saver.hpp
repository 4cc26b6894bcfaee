/*
 * Answers the register, sign-off and correction calls of SaverProvider with one fixed error and
 * ignores their arguments. A test derives from it and writes the operations it cares about,
 * overriding again those of these it does need. No state is kept, so the order of calls makes no
 * difference.
 */
#pragma once

#include "storage/saver_provider.hpp"

namespace tankwright::test {

// The base of persistence stand-ins for tests that need neither the cylinder
// register nor the sign-off and corrections: each of their operations fails.
class LogOnlySaver : public storage::SaverProvider {
 public:
  base::Result<std::string> SaveFill(const storage::Measurement&, const std::optional<storage::CylinderLink>&) override {
    return none();
  }
  base::Result<std::vector<storage::FillExtras>> ListFillExtras(const std::vector<std::string>&, bool, bool) override {
    return none();
  }
  base::Result<storage::MeasurementPage> ListCylinderFills(std::int64_t, std::int64_t, std::int64_t) override {
    return none();
  }
  base::Result<storage::CylinderPage> ListCylinders(std::int64_t, std::int64_t, const std::string&) override {
    return none();
  }
  // Fails outright instead of succeeding with an empty optional, so a caller cannot take it for an
  // ordinary empty answer.
  base::Result<std::optional<storage::JudgedCylinder>> GetCylinder(std::int64_t) override { return none(); }
  base::Result<storage::CylinderSaved> SaveCylinder(const cylinders::Cylinder&, std::int64_t) override {
    return none();
  }
  base::Result<storage::ImportCounts> ImportCylinders(const std::vector<cylinders::Cylinder>&, std::int64_t,
                                                      bool) override {
    return none();
  }
  base::Result<cylinders::Rules> GetCylinderRules() override { return none(); }
  base::Result<> SaveCylinderRules(const cylinders::Rules&) override { return none(); }
  base::Result<> CorrectFill(const storage::Measurement&, const std::optional<storage::CylinderLink>&,
                             const std::string&, std::int64_t) override {
    return none();
  }
  base::Result<storage::SignOutcome> SignFill(const std::string&, const storage::Signature&) override { return none(); }
  base::Result<std::optional<storage::Signature>> GetSignature(const std::string&) override { return none(); }
  base::Result<std::optional<std::vector<storage::Revision>>> ListRevisions(const std::string&) override {
    return none();
  }

 private:
  // std::unexpected converts to a base::Result of whatever value type, so this one helper serves
  // all the overrides here.
  static std::unexpected<base::Error> none() { return base::fail("no cylinder register"); }
};

}  // namespace tankwright::test
