#pragma once

#include <chrono>
#include <thread>

namespace tankwright::test {

// Polls condition until it holds; false if it still does not after limit.
// The limit only keeps a broken program from hanging the test.
template <class Condition>
bool eventually(Condition&& condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace tankwright::test
