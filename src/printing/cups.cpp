/*
 * Prints a PDF through the CUPS command-line tools. The bytes go into a temporary file, lpoptions
 * sets the page size and lp queues the file; the first step that fails ends the job with its
 * error. Both tools run through one helper, which turns an unsuccessful run into an error that
 * quotes the tool's output.
 */
#include "printing/cups.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/child_process.hpp"
#include "base/temp_file.hpp"
#include "printing/label_text.hpp"

namespace tankwright::printing {

namespace {

std::string tempDirectory(const CupsOptions& options) {
  return options.tempDir.empty() ? base::tempDirectory() : options.tempDir;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write that takes no bytes counts as a failure too; otherwise the loop could spin forever.
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The command's output when it succeeded.
base::Result<std::string> runCupsCommand(std::string_view what, const std::string& program,
                                         std::span<const std::string> args, std::chrono::milliseconds limit) {
  const auto ran = base::run_program(program, args, limit);
  if (!ran) return base::fail(fmt::format("{} command failed: {} (output: )", what, ran.error()));
  if (!ran->succeeded()) {
    return base::fail(fmt::format("{} command failed: {} (output: {})", what, ran->status_text(), ran->output));
  }
  return std::move(ran->output);
}

}  // namespace

base::Result<std::string> printCUPS(std::string_view pdfContent, std::string_view printerName, std::string_view orientationStr,
                         std::int32_t labelWidth, std::int32_t labelHeight, const CupsOptions& options) {
  const std::string directory = tempDirectory(options);
  std::string path = directory + "/tankwright_print_XXXXXX.pdf";
  // The 4 is the length of ".pdf", the suffix behind the six X's. mkostemps writes the chosen name
  // into path, so the removal below must be set up after this call. O_CLOEXEC keeps the descriptor
  // out of the programs started later.
  const int fd = ::mkostemps(path.data(), 4, O_CLOEXEC);
  if (fd < 0) {
    return base::fail(fmt::format("failed to create temp file: open {}/tankwright_print_*.pdf: {}", directory,
                                  ::strerror(errno)));
  }
  // Removed when the job is done with it, whichever way that is.
  const base::RemoveOnExit removal(path);

  const bool written = writeAll(fd, pdfContent);
  // Saved at once, because close may overwrite errno before the message is built.
  const int writeError = errno;
  ::close(fd);
  if (!written) {
    return base::fail(fmt::format("failed to write PDF to temp file: write {}: {}", path, ::strerror(writeError)));
  }

  return printWithLp(path, trimSpace(printerName), orientationStr, labelWidth, labelHeight, options);
}

base::Result<std::string> printWithLp(const std::string& filePath, std::string_view printerName,
                           std::string_view orientationStr, std::int32_t labelWidth, std::int32_t labelHeight,
                           const CupsOptions& options) {
  // Trimmed here as well, since this function can be called without printCUPS; a name of blanks
  // alone is refused before a command runs.
  const std::string printer(trimSpace(printerName));
  if (printer.empty()) return base::fail("printer name is required");
  const std::string media = fmt::format("Custom.{}x{}mm", labelWidth, labelHeight);

  // A label 62 wide and 100 high gives "Custom.62x100mm", the size that both commands are told.
  const std::string pageSize[] = {"-d", printer, "-o", "PageSize=" + media};
  if (auto set = runCupsCommand("lpoptions", options.lpoptions, pageSize, options.timeLimit); !set) {
    return std::unexpected(set.error());
  }

  const std::string job[] = {"-d", printer, "-o", "media=" + media, "-o", orientationStr == "L" ? "landscape" : "portrait",
                             "-t", "Tankwright Print", filePath};
  return runCupsCommand("lp", options.lp, job, options.timeLimit);
}

}  // namespace tankwright::printing
