#include "devices/serial_ports.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include <fmt/format.h>
#include <re2/re2.h>

namespace tankwright::devices {

namespace {

namespace fs = std::filesystem;

RE2::Options latin1() {
  // Device names are bytes; an invalid UTF-8 name simply does not match.
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  return options;
}

// Compiled once, on first use, then only read (RE2 is safe to share between
// threads).
const RE2& ttyIncludeLinux() {
  static const RE2 regex("^ttyACM[0-9]+$", latin1());
  return regex;
}

std::string errorText(const std::error_code& error) {
  std::string text = error.message();
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// Symbolic links count as devices whatever they point to; only real
// folders are left out, and so is an entry removed since the folder was read.
bool isDevice(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

base::Result<std::vector<std::string>> listUnixTTY(const std::string& dir, const RE2& ttyInclude,
                                                   const std::string& defaultValue) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) return base::fail(fmt::format("open {}: {}", dir, errorText(error)));
  std::vector<std::string> paths;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("tty") || !RE2::FullMatch(name, ttyInclude)) continue;
    std::string path = dir + "/" + name;
    if (!isDevice(path)) continue;
    paths.push_back(std::move(path));
  }
  // A failed step ends the loop with error set.
  if (error) return base::fail(fmt::format("read {}: {}", dir, errorText(error)));
  if (paths.empty()) return std::vector<std::string>{defaultValue};
  // std::string compares its characters as unsigned bytes.
  std::ranges::sort(paths);
  return paths;
}

}  // namespace

base::Result<std::vector<std::string>> ListSerialPorts(const Discovery& where) {
  return listUnixTTY(where.dev, ttyIncludeLinux(), "/dev/ttyACM0");
}

}  // namespace tankwright::devices
