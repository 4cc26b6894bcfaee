#pragma once

#include "printing/template.hpp"

namespace tankwright::printing {

// "analyze_label": the blender's label for one fill, on a portrait page:
// the mix in large type, the MOD, a table of the analysed values and an
// optional footer.
class AnalyzeLabelTemplate final : public Template {
 public:
  std::string_view Name() const override { return "analyze_label"; }
  base::Result<> Render(Document& pdf, const PrintPayload& payload) const override;
};

}  // namespace tankwright::printing
