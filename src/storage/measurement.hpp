#pragma once

#include "record/fill.hpp"

namespace tankwright::storage {

// One entry of the blender's log as the database keeps it.
using Measurement = record::Fill;

}  // namespace tankwright::storage
