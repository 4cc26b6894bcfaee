#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Shared by the fuzz targets: each is a libFuzzer-style
// LLVMFuzzerTestOneInput, linked either with a fuzzing engine's driver or
// with replay_main.cpp.
namespace tankwright::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Keeps log lines off standard error: hostile input makes one for nearly
// every call, and writing them would cost most of the time. The lines are
// still formatted, so the formatting code is fuzzed too.
void quietLog();

// A broken property: report it and abort, which every engine records as a
// crash with the input that caused it.
[[noreturn]] void fail(const char* condition, const char* file, int line);

}  // namespace tankwright::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::tankwright::fuzz::fail(#condition, __FILE__, __LINE__))
