/*
 * Runs the two downloads, the CSV export and the database backup, against a server whose database
 * holds 1500 fills. The fixture points TMPDIR at a directory of its own, so that a temporary file
 * left by a backup can be seen there. The tests check how the answers are framed on the
 * connection, that a backup opens as a full database, and what happens on a wrong method or a
 * directory that does not exist.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "server_fixture.hpp"
#include "storage/saver.hpp"
#include "storage/sqlite.hpp"

namespace tankwright::web {
namespace {

namespace http = boost::beast::http;

class DownloadTest : public ServerTest {
 protected:
  void SetUp() override {
    // The backup's temporary file goes here, where the test can see it.
    temp = dir.path() / "tmp";
    // The directory must exist before a backup is asked for, as the last test shows with one that
    // is missing.
    std::filesystem::create_directory(temp);
    ::setenv("TMPDIR", temp.c_str(), 1);
    // The rows go in after the base fixture is up, because the insert needs the measurements table
    // to be there.
    ServerTest::SetUp();
    fill(1500);
  }
  void TearDown() override {
    ServerTest::TearDown();
    ::unsetenv("TMPDIR");
  }

  // Writes n rows in one statement over a connection of its own. The recursive query counts i from
  // 1 to n, so fill(1500) gives the blenders B1 to B1500, the customers C1 to C1500 and timestamps
  // one second apart.
  void fill(int n) {
    auto db = storage::sqlite::Database::open((dir.path() / "tankwright.db").string());
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         std::to_string(n) +
                         ") INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, "
                         "tank_pressure, mod, blender, customer) SELECT 1700000000 + i, 21, 0, 20, 1013, 200, 56, "
                         "'B' || i, 'C' || i FROM n"));
  }

  // Counts matches that do not overlap, since each search starts behind the last match: "aa" is
  // found twice in "aaaa". The text looked for must not be empty, or the search would not advance.
  static std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }

  std::filesystem::path temp;
};

TEST_F(DownloadTest, ExportIsSentChunkedAndTheConnectionGoesOn) {
  const auto res = request("GET", "/api/measurements/export?q=B");
  EXPECT_EQ(res.result_int(), 200);
  EXPECT_EQ(res[http::field::transfer_encoding], "chunked");
  EXPECT_EQ(res[http::field::content_type], "text/csv; charset=utf-8");
  // The first three bytes are the UTF-8 byte order mark.
  EXPECT_TRUE(res.body().starts_with("\xEF\xBB\xBFNr.;Datum;"));
  // One line for the header and one for each of the 1500 rows, as every blender contains a B.
  EXPECT_EQ(count(res.body(), "\r\n"), 1501u);
  EXPECT_TRUE(res.body().ends_with(";B1500;C1500;20,0;1013,0;;;;;;0\r\n")) << res.body().substr(res.body().size() - 60);

  // On one connection: an export, then another request.
  const auto both = raw("GET /api/measurements/export?q=B150 HTTP/1.1\r\nHost: x\r\n\r\n"
                        "GET /api/version HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(both.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << both;
  // The empty last chunk is followed at once by the next status line, so the second answer starts
  // exactly where the export ends.
  EXPECT_NE(both.find("\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n"), std::string::npos) << both;
  EXPECT_TRUE(both.ends_with("{\"version\":\"2.0.0\"}\n")) << both;
}

TEST_F(DownloadTest, AnHttp10ClientGetsTheExportUpToTheEndOfTheConnection) {
  const auto answer = raw("GET /api/measurements/export HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(answer.starts_with("HTTP/1.0 200 OK\r\n")) << answer.substr(0, 200);
  EXPECT_EQ(answer.find("chunked"), std::string::npos);
  // The 4 skips the blank line after the headers, so that only line ends of the body are counted.
  EXPECT_EQ(count(answer.substr(answer.find("\r\n\r\n") + 4), "\r\n"), 1501u);
}

TEST_F(DownloadTest, BackupIsACompleteSoundCopyAndLeavesNoFileBehind) {
  const auto res = request("GET", "/api/backup");
  ASSERT_EQ(res.result_int(), 200);
  EXPECT_EQ(res[http::field::content_type], "application/vnd.sqlite3");
  const std::string disposition(res[http::field::content_disposition]);
  EXPECT_TRUE(disposition.starts_with("attachment; filename=\"tankwright-")) << disposition;
  // The time in the name varies, but its width does not, so only the length is compared.
  EXPECT_EQ(disposition.size(), std::string("attachment; filename=\"tankwright-20261216-181500.db\"").size());
  EXPECT_EQ(res[http::field::content_length], std::to_string(res.body().size()));
  // The length is given because the header ends in a zero byte, at which a plain C string would
  // stop: 15 characters and the zero make 16.
  EXPECT_TRUE(res.body().starts_with(std::string("SQLite format 3\0", 16)));
  EXPECT_TRUE(std::filesystem::is_empty(temp));

  // Put in place as a database of its own, it opens with this program.
  const auto restored = dir.path() / "restored";
  std::filesystem::create_directory(restored);
  std::ofstream(restored / "tankwright.db", std::ios::binary) << res.body();
  {
    // The inner block closes this connection before the saver opens the same file.
    auto db = storage::sqlite::Database::open((restored / "tankwright.db").string());
    ASSERT_TRUE(db);
    auto check = db->prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check && *check->step());
    EXPECT_EQ(check->column_text(0), "ok");
  }
  auto saver = storage::NewSaver((restored / "tankwright.db").string());
  ASSERT_TRUE(saver) << saver.error().message();
  // The limit of 1 cuts the list, not the total, which still counts all rows.
  EXPECT_EQ((*saver)->ListMeasurements(storage::FillQuery{.limit = 1, .offset = 0, .search = {}, .serialKey = {}, .cylinder = {}, .withCylinder = false, .withSignature = false})->total, 1500);
  EXPECT_EQ((*saver)->GetSettings().first, store->settings().GetSettings().first);
}

TEST_F(DownloadTest, OnlyGet) {
  for (const char* method : {"POST", "PUT", "DELETE", "HEAD"}) {
    EXPECT_EQ(request(method, "/api/backup").result_int(), 405) << method;
    EXPECT_EQ(request(method, "/api/measurements/export").result_int(), 405) << method;
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp));
}

TEST_F(DownloadTest, ABackupThatCannotBeWrittenIsAnError) {
  ::setenv("TMPDIR", (dir.path() / "missing").c_str(), 1);
  // Drops earlier lines, so that the single line expected below comes from this request.
  logs->clear();
  const auto res = request("GET", "/api/backup");
  EXPECT_EQ(res.result_int(), 500);
  // The client gets only a general message; the step that failed is in the log.
  EXPECT_EQ(res.body(), "{\"status\":\"error\",\"error\":\"backup failed\"}\n");
  ASSERT_EQ(logs->lines().size(), 1u);
  EXPECT_TRUE(logs->lines()[0].starts_with("backup failed: create backup file: ")) << logs->lines()[0];
}

}  // namespace
}  // namespace tankwright::web
