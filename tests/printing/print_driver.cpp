// Prints one label through the print queue and the real CUPS tools, as the
// server would, follows the job in CUPS and ends when the job does: exit
// status 0 when it is done, 1 when it failed (the queue's log line says why
// on standard error), 2 for wrong arguments. Each change of the job's state
// is written to standard output as the job's JSON object, one per line.
//
//   print_driver TEMPLATE PRINTER LABEL_WIDTH LABEL_HEIGHT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>

#include "printing/print_job_json.hpp"
#include "printing/queue.hpp"

using namespace tankwright::printing;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s TEMPLATE PRINTER LABEL_WIDTH LABEL_HEIGHT\n", argv[0]);
    return 2;
  }
  PrintPayload payload;
  payload.MetaData = {argv[1], argv[2], std::atoi(argv[3]), std::atoi(argv[4]), " Tauchbasis Müller "};
  payload.Overwrite.Timestamp = 1797401100;  // 16.12.2026 07:05 in Berlin
  payload.Overwrite.Oxygen = 32;
  payload.Overwrite.Helium = 0;
  payload.Overwrite.Mod = 33;
  payload.Overwrite.Customer = "Jürgen Müller";
  payload.Orig = {std::nullopt, 1797401100, 32.4f, 0, 21.5f, 1013.25f, 232, 33, "Hans Straße", "Jürgen Müller"};

  std::promise<bool> finished;
  Queue queue;
  queue.Jobs().SetListener([&finished](const PrintJob& job) {
    tankwright::response::JsonWriter w;
    to_json(w, job);
    std::cout << w.text() << std::endl;
    if (job.State == JobState::Done || job.State == JobState::Failed) finished.set_value(job.State == JobState::Done);
  });
  if (!queue.Submit(payload, "1")) return 1;
  auto outcome = finished.get_future();
  // lpoptions and lp have 30 s each; CUPS is asked for at most 10 minutes.
  if (outcome.wait_for(std::chrono::minutes(11)) != std::future_status::ready) return 1;
  return outcome.get() ? 0 : 1;
}
