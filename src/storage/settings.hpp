#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tankwright::storage {

struct Settings {
  std::string Language;
  std::string SerialPort;
  std::string Printer;
  std::string PrinterFooter;
  std::int32_t LabelWidth = 0;   // millimetres
  std::int32_t LabelHeight = 0;  // millimetres
  std::string DefaultBlender;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// Reads a decimal integer the way scanf's "%d" does; 0 when nothing can be read
// or the number does not fit 32 bits.
std::int32_t parseInt(std::string_view text);

std::string formatInt(std::int32_t value);

}  // namespace tankwright::storage
