#pragma once

#include <cstdint>
#include <string>

namespace tankwright::printing {

// Which template, which printer, which label.
struct PrintMetadata {
  std::string Template;
  std::string Printer;
  std::int32_t LabelWidth = 0;   // millimetres
  std::int32_t LabelHeight = 0;  // millimetres
  std::string PrinterFooter;     // may be empty
};

// The values the user set in the print dialog.
struct MeasurementOverwrite {
  std::int64_t Timestamp = 0;  // Unix seconds
  float Oxygen = 0;
  float Helium = 0;
  std::int32_t Mod = 0;
  std::string Customer;
};

// The stored entry of the blender's log, field by field.
struct MeasurementOrig {
  std::int64_t Timestamp = 0;
  float Oxygen = 0;
  float Helium = 0;
  float Temperature = 0;
  float Pressure = 0;
  std::int32_t TankPressure = 0;
  std::int32_t Mod = 0;
  std::string Blender;
  std::string Customer;
};

// One print job. It owns its three records, so nothing the request does
// afterwards can reach the worker's copy.
struct PrintPayload {
  PrintMetadata MetaData;
  MeasurementOverwrite Overwrite;
  MeasurementOrig Orig;
};

}  // namespace tankwright::printing
