// Prints one label through the print queue and the real CUPS tools, as the
// server would, and ends when the job is done: exit status 0 when it
// succeeded, 1 when it failed (the queue's log line says why on standard
// error), 2 for wrong arguments.
//
//   print_driver TEMPLATE PRINTER LABEL_WIDTH LABEL_HEIGHT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "printing/do_print.hpp"
#include "printing/queue.hpp"

using namespace tankwright::printing;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s TEMPLATE PRINTER LABEL_WIDTH LABEL_HEIGHT\n", argv[0]);
    return 2;
  }
  PrintPayload payload;
  payload.MetaData = {argv[1], argv[2], std::atoi(argv[3]), std::atoi(argv[4]), " Tauchbasis Müller "};
  payload.Overwrite = {1797401100, 32, 0, 33, "Jürgen Müller"};  // 16.12.2026 07:05 in Berlin
  payload.Orig = {1797401100, 32.4f, 0, 21.5f, 1013.25f, 232, 33, "Hans Straße", "Jürgen Müller"};

  std::promise<bool> finished;
  Queue queue([&finished](const PrintPayload& job) {
    auto done = doPrint(job);
    finished.set_value(done.has_value());
    return done;
  });
  if (!queue.Enqueue(payload)) return 1;
  auto outcome = finished.get_future();
  // lpoptions and lp have 30 s each.
  if (outcome.wait_for(std::chrono::seconds(90)) != std::future_status::ready) return 1;
  return outcome.get() ? 0 : 1;
}
