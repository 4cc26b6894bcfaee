// Kill -9 while saves stream in: every save the program answered 201 must
// be in the database when it comes back, and the file must stay sound.

#include <signal.h>

#include <atomic>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "storage/sqlite.hpp"
#include "support/program.hpp"
#include "support/temp_dir.hpp"

namespace tankwright {
namespace {

using namespace std::chrono_literals;

// The customers of every entry, and what SQLite says of the file.
struct Contents {
  std::multiset<std::string> customers;
  std::string integrity;
};

Contents read_contents(const std::filesystem::path& file) {
  Contents contents;
  auto db = storage::sqlite::Database::open(file.string());
  EXPECT_TRUE(db) << db.error().message();
  if (!db) return contents;
  auto check = db->prepare("PRAGMA integrity_check");
  if (check && check->step().value_or(false)) contents.integrity = check->column_text(0);
  auto rows = db->prepare("SELECT customer FROM measurements");
  EXPECT_TRUE(rows);
  while (rows && rows->step().value_or(false)) contents.customers.emplace(rows->column_text(0));
  return contents;
}

TEST(Crash, KilledWhileSavingLosesNoAnsweredSave) {
  constexpr int rounds = 6;
  constexpr int writers = 3;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  test::TempDir dir;
  std::set<std::string> sent;      // every save that was attempted
  std::set<std::string> answered;  // those answered 201
  for (int round = 0; round <= rounds; ++round) {
    test::Program program(dir.path());
    ASSERT_TRUE(program.wait_until_listening()) << program.child().stderr_text();

    // What every earlier round was promised is there, and nothing else.
    const auto contents = read_contents(program.database());
    EXPECT_EQ(contents.integrity, "ok");
    for (const auto& customer : answered) EXPECT_EQ(contents.customers.count(customer), 1u) << customer;
    for (const auto& customer : contents.customers) EXPECT_TRUE(sent.contains(customer)) << customer;
    EXPECT_EQ(std::set<std::string>(contents.customers.begin(), contents.customers.end()).size(),
              contents.customers.size());
    if (round == rounds) break;

    std::atomic<bool> stop{false};
    std::vector<std::vector<std::string>> attempts(writers), acks(writers);
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
      threads.emplace_back([&, w] {
        test::HttpClient client(program.port());
        for (int n = 0; !stop; ++n) {
          const std::string customer = "r" + std::to_string(round) + "w" + std::to_string(w) + "n" + std::to_string(n);
          attempts[w].push_back(customer);
          const auto answer = client.request("POST", "/api/measurements", test::measurement_json(customer));
          if (!answer) break;  // killed
          if (answer->status == 201) acks[w].push_back(customer);
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(50, 600)(random)));
    program.child().signal(SIGKILL);
    EXPECT_EQ(program.child().wait(10s), -SIGKILL);
    stop = true;
    for (auto& t : threads) t.join();

    std::size_t round_acks = 0;
    for (int w = 0; w < writers; ++w) {
      sent.insert(attempts[w].begin(), attempts[w].end());
      answered.insert(acks[w].begin(), acks[w].end());
      round_acks += acks[w].size();
    }
    // The kill has to land among the saves for the round to prove anything.
    EXPECT_GT(round_acks, 0u) << "round " << round;
  }
}

}  // namespace
}  // namespace tankwright
