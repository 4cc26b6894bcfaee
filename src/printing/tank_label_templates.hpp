#pragma once

#include "printing/template.hpp"

namespace tankwright::printing {

// "tank_label_mod": the MOD in very large type, the mix turned upright
// beside it, the fill's date and time and an optional footer below; on a
// landscape page.
class TankLabelModTemplate final : public Template {
 public:
  std::string_view Name() const override { return "tank_label_mod"; }
  base::Result<> Render(Document& pdf, const PrintPayload& payload) const override;

 private:
  static void renderUpperSection(Document& pdf, const PrintPayload& payload, double x, double y, double modWidth,
                                 double mixWidth, double height);
  static void renderLowerSection(Document& pdf, const PrintPayload& payload, double x, double y, double width,
                                 double height);
};

// "tank_label_owner": the owner's name as large as it fits, on a landscape
// page.
class TankLabelOwnerTemplate final : public Template {
 public:
  std::string_view Name() const override { return "tank_label_owner"; }
  base::Result<> Render(Document& pdf, const PrintPayload& payload) const override;
};

}  // namespace tankwright::printing
