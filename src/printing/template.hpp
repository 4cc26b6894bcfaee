#pragma once

#include <string_view>

#include "base/error.hpp"
#include "printing/document.hpp"
#include "printing/print_payload.hpp"

namespace tankwright::printing {

// A label layout. Render draws the label on the document's one page, which
// already has the size for this template and label.
class Template {
 public:
  virtual ~Template() = default;
  virtual std::string_view Name() const = 0;
  virtual base::Result<> Render(Document& pdf, const PrintPayload& payload) const = 0;
};

}  // namespace tankwright::printing
