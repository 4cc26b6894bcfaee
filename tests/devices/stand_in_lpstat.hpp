#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/temp_dir.hpp"

namespace tankwright::test {

// How the stand-in answers one of its two calls; {} prints nothing and succeeds.
struct LpstatAnswer {
  std::string output;
  int status = 0;
  bool hang = false;         // never ends by itself
  std::string complaint;     // written to standard error

  static LpstatAnswer prints(std::string output, int status = 0) { return {std::move(output), status, false, {}}; }
  static LpstatAnswer exits(int status) { return {{}, status, false, {}}; }
  static LpstatAnswer hangs() { return {{}, 0, true, {}}; }
};

// Makes a fresh folder the whole search path while it lives, so the test
// alone decides whether an lpstat exists and what it prints. The stand-in is
// a shell script that notes each call's arguments.
class StandInLpstat {
 public:
  StandInLpstat() {
    if (const char* path = std::getenv("PATH")) saved_ = path;
    ::setenv("PATH", dir_.path().c_str(), 1);
  }
  ~StandInLpstat() {
    if (saved_) {
      ::setenv("PATH", saved_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  StandInLpstat(const StandInLpstat&) = delete;
  StandInLpstat& operator=(const StandInLpstat&) = delete;

  void answer(const LpstatAnswer& accepting, const LpstatAnswer& printers) const {
    write(dir_.path() / "a.out", accepting.output);
    write(dir_.path() / "p.out", printers.output);
    const auto branch = [&](const LpstatAnswer& a, const char* file) {
      // Only absolute paths: the search path holds nothing but this folder.
      if (a.hang) return std::string("exec /bin/sleep 600");
      return fmt::format("/bin/cat '{}'; printf '%s' '{}' >&2; exit {}", (dir_.path() / file).string(), a.complaint,
                         a.status);
    };
    const auto script = dir_.path() / "lpstat";
    write(script,
          fmt::format("#!/bin/sh\necho \"$*\" >> '{}'\ncase \"$1\" in\n  -a) {} ;;\n  -p) {} ;;\nesac\nexit 9\n",
                      (dir_.path() / "calls").string(), branch(accepting, "a.out"), branch(printers, "p.out")));
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }

  // The arguments of every run so far, in order.
  std::vector<std::string> calls() const {
    std::ifstream in(dir_.path() / "calls");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  static void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }

  TempDir dir_;
  std::optional<std::string> saved_;
};

}  // namespace tankwright::test
