#pragma once

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "base/context.hpp"

namespace tankwright::storage {
class Storage;
}

namespace tankwright::app {

// Keeps exactly one analyzer input task running (the serial reader on the
// configured port, or the simulator), replaces it when a settings save
// changes the port, and stops it when parentCtx is cancelled; returns only
// then.
boost::asio::awaitable<void> runSerialController(std::shared_ptr<base::Context> parentCtx, storage::Storage& store,
                                                 bool simulate, std::string initialPort);

}  // namespace tankwright::app
