/*
 * Maps the print dialog's JSON onto a PrintRequest, writing the label values straight into its
 * Fill and judging none of them.
 */
#include "web/measurements/print/print_request.hpp"

#include "web/request/json_body.hpp"

namespace tankwright::web::mprint {

bool decodePrintRequest(std::string_view body, PrintRequest& req) {
  auto& label = req.Label;
  // Blender, temperature and pressure have no key here, so the label's Fill is only partly set
  // from the body.
  return request::DecodeJSON(body, {{"template", &req.Template},
                                    {"id", &req.Id},
                                    {"timestamp", &label.Timestamp},
                                    {"oxygen", &label.Oxygen},
                                    {"helium", &label.Helium},
                                    {"tankPressure", &label.TankPressure},
                                    {"mod", &label.Mod},
                                    {"customer", &label.Customer}});
}

}  // namespace tankwright::web::mprint
