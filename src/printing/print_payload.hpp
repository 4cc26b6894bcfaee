#pragma once

#include <cstdint>
#include <string>

#include "record/fill.hpp"

namespace tankwright::printing {

// Which template, which printer, which label.
struct PrintMetadata {
  std::string Template;
  std::string Printer;
  std::int32_t LabelWidth = 0;   // millimetres
  std::int32_t LabelHeight = 0;  // millimetres
  std::string PrinterFooter;     // may be empty
};

// One print job. It owns its three records, so nothing the request does
// afterwards can reach the worker's copy.
struct PrintPayload {
  PrintMetadata MetaData;
  record::Fill Overwrite;  // the values the blender set in the print dialog: time, gas, MOD, customer
  record::Fill Orig;       // the stored entry
};

}  // namespace tankwright::printing
