/*
 * Holds the transaction wrapper that the changing operations share, and the operations that only
 * read. The readers fetch cylinders together with the rules, judge them with cylinders::findings
 * for the day asked, and turn a store error into a refusal with status 500. Changes go through
 * write, which translates between the refusals of this layer and the results the database expects.
 */
#include "fillbook/fill_book.hpp"

#include <ctime>

#include "storage/saver.hpp"
#include "storage/storage.hpp"

namespace tankwright::fillbook {

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// change answers with an ending, a refusal of status 500, or another refusal. The last is kept in
// refused, outside the lambda, because the database only learns that it must roll back. If the
// database itself then fails, its error is returned and not the refusal. An ending of roll_back
// without a refusal counts as success, which a dry run of Import relies on.
Outcome<> FillBook::write(const std::function<Outcome<storage::Ending>(storage::Writes&)>& change) const {
  std::optional<Refusal> refused;
  auto written = storage->database().Write([&](storage::Writes& writes) -> base::Result<storage::Ending> {
    auto ending = change(writes);
    if (ending) return *ending;
    // A database failure inside goes out as one; a refusal takes the
    // transaction back without an error.
    if (ending.error().status == 500) return base::fail(ending.error().message);
    refused = std::move(ending.error());
    return storage::Ending::roll_back;
  });
  if (!written) return std::unexpected(Refusal{500, written.error().message(), {}});
  if (refused) return std::unexpected(std::move(*refused));
  return {};
}

Outcome<std::string> FillBook::ListRegister(const storage::RegisterQuery& query,
                                            const storage::AnswerWriter<RegisterPage>& write) const {
  const std::chrono::year_month_day day{query.day};
  auto answer = storage->cylinderRegister().ListCylinderAnswer(query, [&](const storage::CylinderPage& listed) {
    RegisterPage page{.items = {}, .total = listed.total};
    page.items.reserve(listed.items.size());
    for (const auto& c : listed.items) {
      // No fill is being judged here, so oxygen and pressure are left out.
      page.items.push_back({c, cylinders::findings(c, listed.rules, day, std::nullopt, std::nullopt)});
    }
    return write(page);
  });
  if (!answer) return std::unexpected(Refusal{500, answer.error().message(), {}});
  return std::move(*answer);
}

Outcome<JudgedCylinder> FillBook::Cylinder(std::int64_t id, std::chrono::year_month_day day) const {
  auto found = storage->cylinderRegister().GetCylinder(id);
  if (!found) return std::unexpected(Refusal{500, found.error().message(), {}});
  // The outer result tells whether the read worked, the optional inside it whether the id exists.
  if (!*found) return std::unexpected(Refusal{404, "cylinder not found", {base::Code::cylinder_not_found, {}}});
  auto& [cylinder, rules] = **found;
  // Must come before the return, which moves the cylinder away.
  auto judged = cylinders::findings(cylinder, rules, day, std::nullopt, std::nullopt);
  return JudgedCylinder{std::move(cylinder), std::move(judged)};
}

Outcome<std::vector<cylinders::Finding>> FillBook::Check(std::int64_t id, float oxygen, std::int32_t tankPressure,
                                                         std::chrono::year_month_day day) const {
  auto found = storage->cylinderRegister().GetCylinder(id);
  if (!found) return std::unexpected(Refusal{500, found.error().message(), {}});
  if (!*found) return std::unexpected(Refusal{404, "cylinder not found", {base::Code::cylinder_not_found, {}}});
  const auto& [cylinder, rules] = **found;
  // Oxygen is rounded just as judgeCylinder rounds it for an entry, so both judge the same value.
  return cylinders::findings(cylinder, rules, day, record::round(oxygen), tankPressure);
}

}  // namespace tankwright::fillbook
