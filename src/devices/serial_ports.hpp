#pragma once

#include <string>
#include <vector>

#include "base/error.hpp"
#include "devices/discovery.hpp"

namespace tankwright::devices {

// The paths of the USB modem-class serial devices (ttyACM0, ttyACM1, ...)
// in byte order, or only "/dev/ttyACM0" when none is attached, so that the
// settings dialog always has the usual port to offer. Fails only when the
// device folder cannot be read.
base::Result<std::vector<std::string>> ListSerialPorts(const Discovery& where = {});

}  // namespace tankwright::devices
