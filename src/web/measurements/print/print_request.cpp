#include "web/measurements/print/print_request.hpp"

#include "web/request/json_body.hpp"

namespace tankwright::web::mprint {

bool decodePrintRequest(std::string_view body, PrintRequest& req) {
  return request::DecodeJSON(body, {{"template", &req.Template},
                                    {"id", &req.Id},
                                    {"timestamp", &req.Timestamp},
                                    {"oxygen", &req.Oxygen},
                                    {"helium", &req.Helium},
                                    {"tankPressure", &req.TankPressure},
                                    {"mod", &req.Mod},
                                    {"customer", &req.Customer}});
}

}  // namespace tankwright::web::mprint
