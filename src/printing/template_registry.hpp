#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "printing/template.hpp"

namespace tankwright::printing {

// Templates by name, compared exactly (letter case included).
class TemplateRegistry {
 public:
  // A later registration under the same name replaces the earlier one.
  void Register(std::shared_ptr<const Template> t);
  // "template not found: <name>" when there is none.
  base::Result<std::shared_ptr<const Template>> Get(std::string_view name) const;
  // In name order.
  std::vector<std::string> List() const;

 private:
  std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates;
};

TemplateRegistry NewTemplateRegistry();

// Get on the program's registry of the three label templates, built on first
// use and only read afterwards.
base::Result<std::shared_ptr<const Template>> GetTemplate(std::string_view name);

}  // namespace tankwright::printing
