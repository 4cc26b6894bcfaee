#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace tankwright::printing {

// How jobs reach CUPS. Tests put stand-ins in place of the real tools.
struct CupsOptions {
  std::string lpoptions = "lpoptions";  // looked up on PATH unless it holds a slash
  std::string lp = "lp";
  // A stuck printer must not hold up every later job: past this each
  // command is killed and the job fails.
  std::chrono::milliseconds timeLimit = std::chrono::seconds(30);
  // Where the job's PDF file goes; empty: $TMPDIR, else /tmp.
  std::string tempDir;
};

// Writes the PDF to a new file tankwright_print_*.pdf (mode 0600) in the
// temporary directory, hands it to CUPS with printWithLp and removes it again,
// whatever happens. The result is lp's output.
base::Result<std::string> printCUPS(std::string_view pdfContent, std::string_view printerName,
                                    std::string_view orientationStr, std::int32_t labelWidth,
                                    std::int32_t labelHeight, const CupsOptions& options = {});

// Sets the printer's page size to the label with lpoptions, then queues the
// file with lp ("landscape" for orientation "L", else "portrait"). The
// result is lp's output ("request id is Label-123 (1 file(s))").
base::Result<std::string> printWithLp(const std::string& filePath, std::string_view printerName,
                                      std::string_view orientationStr, std::int32_t labelWidth,
                                      std::int32_t labelHeight, const CupsOptions& options = {});

}  // namespace tankwright::printing
