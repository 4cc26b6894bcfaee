/*
 * Answers the cylinder calls of storage::SaverProvider, and SaveFill, with one fixed error,
 * whatever the arguments. It holds no state; a test that reaches the register by mistake sees a
 * failure rather than an empty result.
 */
#pragma once

#include "storage/saver_provider.hpp"

namespace tankwright::test {

// The base of persistence stand-ins for tests that need no cylinder register:
// every operation of the register fails.
class RegisterlessSaver : public storage::SaverProvider {
 public:
  base::Result<std::string> SaveFill(const storage::Measurement&, const std::optional<storage::CylinderLink>&) override {
    return none();
  }
  base::Result<std::vector<std::optional<storage::CylinderLink>>> FillCylinders(const std::vector<std::string>&) override {
    return none();
  }
  base::Result<storage::MeasurementPage> ListCylinderFills(std::int64_t, std::int64_t, std::int64_t) override {
    return none();
  }
  base::Result<storage::CylinderPage> ListCylinders(std::int64_t, std::int64_t, const std::string&) override {
    return none();
  }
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

 private:
  // An unexpected carries no value type, so this one helper converts to each Result above,
  // Result<> included.
  static std::unexpected<base::Error> none() { return base::fail("no cylinder register"); }
};

}  // namespace tankwright::test
