/*
 * Holds the plain-text overview of endpoints as one string, which the compiler joins from one
 * literal per line.
 */
#include <string_view>

#include "web/server.hpp"

namespace tankwright::web {

// Written by hand and tied to no route table, so a changed endpoint needs its line changed here
// too. As a const at namespace scope it is visible to other files only if a declaration seen
// earlier says extern.
const std::string_view endpoint_list =
    "Available endpoints:\n"
    "GET  /api/measurements         - List measurements\n"
    "POST /api/measurements         - Create measurement\n"
    "PUT  /api/measurements         - Update measurement\n"
    "POST /api/measurements/print   - Print measurement report\n"
    "POST /api/mod                  - Calculate Maximum Operating Depth\n"
    "GET  /api/settings             - Get application settings\n"
    "PUT  /api/settings             - Save application settings\n"
    "GET  /api/settings/values      - List available serial ports and printers\n"
    "GET  /api/shutdown             - Get shutdown availability for this OS\n"
    "POST /api/shutdown             - Gracefully shutdown the application\n"
    "GET  /api/version              - Get server version\n"
    "WS   /api/ws                   - WebSocket for real-time updates\n";

}  // namespace tankwright::web
