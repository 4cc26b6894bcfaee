#pragma once

#include <functional>
#include <string>

#include "web/router.hpp"

namespace tankwright::storage {
class Storage;
}
namespace tankwright::printing {
class Queue;
}

namespace tankwright::web {

// Takes one route: its exact path, its handler, and whether the handler may
// block for long (see Router::add).
using AddRoute = std::function<void(std::string path, HandlerFunc handler, bool blocking)>;

// Every endpoint of the program but the live channel, which the server
// serves itself. NewServer puts them on its server; the fuzz target of whole
// requests on a router of its own.
void AddEndpoints(const AddRoute& add, storage::Storage& store, printing::Queue& printQueue);

}  // namespace tankwright::web
