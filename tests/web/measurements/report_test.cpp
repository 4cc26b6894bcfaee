/*
 * Checks the measurement report end to end: entries go into a real database, the handler renders
 * them, and external tools turn the PDF back into text and a page count. Each test first fills the
 * store and sets the language, then asks through text(), which builds on call(), or uses call()
 * directly where only status, headers or an error body matter. The expected clock times hold only
 * under the fixture's Berlin zone.
 */
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "base/child_process.hpp"
#include "storage/database_fixture.hpp"
#include "support/local_zone.hpp"
#include "web/measurements/report/handler.hpp"
#include "storage/saver.hpp"
#include "support/entries.hpp"

namespace tankwright::web::mreport {
namespace {

using namespace std::chrono_literals;

// 2024-05-01 12:34:56 UTC, 14:34:56 in Berlin's summer time.
constexpr std::int64_t may_first = 1714566896;

// The report handler on a real database, its PDF read back by poppler's
// pdftotext as an inspector's tools would read it.
class ReportTest : public storage::DatabaseTest {
 protected:

  response::Response call(const std::string& query) const {
    const request::Request r{.method = "GET", .path = "/api/measurements/report", .raw_query = query, .headers = {},
                             .body = {}, .address = {}};
    // A new handler for every request, so nothing is carried from one call to the next except what
    // is in the store.
    return NewHandler(*store).HandleReport(r);
  }

  // The report as pdftotext reads it, with the file's page count.
  std::pair<std::string, int> text(const std::string& query) {
    auto w = call(query);
    EXPECT_EQ(w.status, 200) << w.body;
    EXPECT_EQ(*w.header("Content-Type"), "application/pdf");
    std::string pdf;
    if (w.stream) {
      while (true) {
        // The same string goes into every call and is written out only after the loop, which ends
        // on an error or on a false value, the end of the stream.
        const auto more = w.stream->next(pdf);
        EXPECT_TRUE(more);
        if (!more || !*more) break;
      }
    }
    const auto file = (dir.path() / "report.pdf").string();
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // pdftotext opens it. A second call in the same test overwrites the first report.
    std::ofstream(file, std::ios::binary) << pdf;
    // With "-layout" the text keeps its place on the page, and "-" sends it to standard output,
    // where it is captured.
    const std::vector<std::string> toText = {"-layout", file, "-"};
    const auto read = base::run_program("pdftotext", toText, 10s, base::Capture::stdout_only);
    EXPECT_TRUE(read && read->succeeded());
    const std::vector<std::string> info = {file};
    const auto pages = base::run_program("pdfinfo", info, 10s, base::Capture::stdout_only);
    EXPECT_TRUE(pages && pages->succeeded());
    const auto at = pages ? pages->output.find("Pages:") : std::string::npos;
    // Skips the six characters of "Pages:"; stoi then passes over the blanks before the number. A
    // missing label gives 0, which no test expects.
    return {read ? read->output : "", at == std::string::npos ? 0 : std::stoi(pages->output.substr(at + 6))};
  }

  void language(const std::string& lang) {
    ASSERT_TRUE(store->SaveSettings({lang, "/dev/ttyACM0", "", "", 100, 160, ""}));
  }

  void save(std::int64_t timestamp, const std::string& customer) {
    auto m = storage::entry(timestamp, "Anna", customer);
    ASSERT_TRUE(test::addEntry(*store, m));
  }

  test::LocalZone zone{test::LocalZone::berlin};
};

TEST_F(ReportTest, ThreeFillsInOrderWithTheirHeaderAndPageNumbersInBothLanguages) {
  // Saved out of time order on purpose: Carl gets id 1, Anna Müller 2 and Bert 3, while by time
  // Anna comes first, Bert a minute later and Carl last. A report sorted by id would fail.
  save(may_first + 120, "Carl");
  save(may_first, "Anna Müller");
  save(may_first + 60, "Bert");
  storage::Signature signature;
  signature.Name = "Dora Taucherin";
  signature.SignedAt = may_first + 300;
  signature.Path = "M5 5L295 95";
  // Signed, then corrected, at times of the test's choosing.
  ASSERT_TRUE(store->database().Write([&](storage::Writes& writes) -> base::Result<storage::Ending> {
    // Entry 3 is Bert's. It is signed at +300 s and corrected at +400 s, so the report must mark
    // it as changed after the signature and show Berta.
    EXPECT_EQ(writes.sign("3", signature), storage::SignOutcome::stored);
    const storage::Correction correction{.TankPressure = 200, .Mod = 33, .Blender = "Anna", .Customer = "Berta"};
    EXPECT_EQ(writes.correctFill("3", correction, std::nullopt, {.Time = may_first + 400, .Address = "192.0.2.7"}),
              true);
    return storage::Ending::commit;
  }));

  language("de");
  auto [german, pages] = text("from=2024-05-01&to=2024-05-01");
  EXPECT_EQ(pages, 1);
  for (const auto* words : {"Füllbuch 01.05.2024 – 01.05.2024", "Gedruckt ", "Seite 1 von 1", "Dora Taucherin",
                            "nach Unterschrift geändert", "01.05.2024 14:34"}) {
    EXPECT_NE(german.find(words), std::string::npos) << words << " in\n" << german;
  }
  const auto anna = german.find("Anna Müller");
  const auto berta = german.find("Berta");
  const auto carl = german.find("Carl");
  EXPECT_TRUE(anna < berta && berta < carl) << german;  // oldest first

  language("en");
  // A search without dates leaves both ends of the period open in the heading. Carl's fill is 120
  // s after 14:34:56, hence 14:36.
  auto [english, englishPages] = text("q=Carl");
  EXPECT_EQ(englishPages, 1);
  for (const auto* words : {"Fill log … – ", "Printed ", "Page 1 of 1", "Carl", "2024-05-01 14:36"}) {
    EXPECT_NE(english.find(words), std::string::npos) << words << " in\n" << english;
  }
  EXPECT_EQ(english.find("Anna Müller"), std::string::npos);
}

TEST_F(ReportTest, PagesOfTwentyAndAnEmptyPeriod) {
  // 45 entries at twenty a page fill two pages and leave five for a third.
  for (int i = 0; i < 45; ++i) save(may_first + i * 60, "Kunde " + std::to_string(i));
  language("de");
  auto [full, pages] = text("");
  EXPECT_EQ(pages, 3);
  EXPECT_NE(full.find("Seite 3 von 3"), std::string::npos);
  EXPECT_NE(full.find("Kunde 44"), std::string::npos);
  auto [empty, emptyPages] = text("from=2030-01-01&to=2030-01-31");
  // A period without entries still gives a page, with a sentence in place of the rows.
  EXPECT_EQ(emptyPages, 1);
  EXPECT_NE(empty.find("Keine Einträge in diesem Zeitraum."), std::string::npos);
}

TEST_F(ReportTest, BadDatesAreRefusedAsInTheExport) {
  EXPECT_EQ(call("from=2024-02-30").body,
            R"({"status":"error","error":"invalid date","code":"not_a_day","field":"from","value":"2024-02-30"})"
            "\n");
  EXPECT_EQ(call("from=2024-05-02&to=2024-05-01").body,
            "{\"status\":\"error\",\"error\":\"from must not be after to\",\"code\":\"from_after_to\"}\n");
  auto w = call("from=2024-05-01&to=2024-05-31");
  EXPECT_EQ(*w.header("Content-Disposition"), "attachment; filename=\"fillbook_2024-05-01_2024-05-31.pdf\"");
  const request::Request post{.method = "POST", .path = "/api/measurements/report", .raw_query = {}, .headers = {},
                              .body = {}, .address = {}};
  EXPECT_EQ(NewHandler(*store).HandleReport(post).status, 405);
}

}  // namespace
}  // namespace tankwright::web::mreport
