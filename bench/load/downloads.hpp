#pragma once

#include <optional>
#include <string>

#include "load/server_process.hpp"

namespace tankwright::bench {

struct ExportFigures {
  double entriesPerSecond = 0;
  long growthKiB = 0;  // VmHWM after the export less VmRSS before it
};

// GET /api/measurements/export of the whole log (entries long), read as a
// client would; nothing when the answer is not a complete file of that many rows.
std::optional<ExportFigures> measureExport(const ServerProcess& server, unsigned short port, int entries);

struct ReportFigures {
  int pages = 0;
  double seconds = 0;
  long growthKiB = 0;  // VmHWM during the report less VmRSS before it
};

// GET /api/measurements/report of a period (query: from=…&to=…), read as a
// client would; nothing when the answer is not a whole PDF.
std::optional<ReportFigures> measureReport(const ServerProcess& server, unsigned short port, const std::string& query);

struct BackupFigures {
  double milliseconds = 0;     // the whole download
  double longestSaveMs = 0;    // the slowest POST /api/measurements answered meanwhile
  int saves = 0;               // how many were answered 201 meanwhile
};

// GET /api/backup while another connection saves entries one after another.
std::optional<BackupFigures> measureBackup(unsigned short port);

}  // namespace tankwright::bench
