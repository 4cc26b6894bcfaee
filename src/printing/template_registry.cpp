/*
 * Maps names to shared, immutable template objects. Registration takes the key from the template
 * itself, so a lookup has to use the text that Name() returns. GetTemplate goes through a single
 * registry that is completely filled before its first lookup.
 */
#include "printing/template_registry.hpp"

#include <fmt/format.h>

#include "printing/analyze_label_template.hpp"
#include "printing/tank_label_templates.hpp"

namespace tankwright::printing {

namespace {

TemplateRegistry makeTemplateRegistry() {
  TemplateRegistry registry = NewTemplateRegistry();
  registry.Register(std::make_shared<TankLabelModTemplate>());
  registry.Register(std::make_shared<TankLabelOwnerTemplate>());
  registry.Register(std::make_shared<AnalyzeLabelTemplate>());
  return registry;
}

}  // namespace

void TemplateRegistry::Register(std::shared_ptr<const Template> t) {
  // Taken before t is moved away; the key owns its text.
  std::string name(t->Name());
  templates.insert_or_assign(std::move(name), std::move(t));
}

base::Result<std::shared_ptr<const Template>> TemplateRegistry::Get(std::string_view name) const {
  // The map's std::less<> comparator lets a string_view be looked up without building a
  // std::string.
  const auto found = templates.find(name);
  if (found == templates.end()) return base::fail(fmt::format("template not found: {}", name));
  return found->second;
}

std::vector<std::string> TemplateRegistry::List() const {
  std::vector<std::string> names;
  names.reserve(templates.size());
  for (const auto& entry : templates) names.push_back(entry.first);
  return names;
}

TemplateRegistry NewTemplateRegistry() { return TemplateRegistry(); }

base::Result<std::shared_ptr<const Template>> GetTemplate(std::string_view name) {
  // The language runs this initialisation once even when several threads make the first call
  // together.
  static const TemplateRegistry templateRegistry = makeTemplateRegistry();
  return templateRegistry.Get(name);
}

}  // namespace tankwright::printing
