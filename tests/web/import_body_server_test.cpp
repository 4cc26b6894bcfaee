/*
 * Checks how large a request body may be: two mebibytes for the cylinder import, one for the other
 * endpoints tried here. Each limit is tried with an announced length and with chunks, since the
 * first can be refused from the headers alone and the second only while reading. The tests write
 * raw bytes to a socket, which lets them stop in the middle of a request and see whether the
 * connection stays open after the answer.
 */
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <fmt/format.h>

#include "record_api_fixture.hpp"

namespace tankwright::web {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using namespace std::chrono_literals;

constexpr std::size_t mebibyte = 1 << 20;

// A register of exactly size bytes: valid rows, their notes filled up.
// Gives the file and its number of rows.
std::pair<std::string, int> registerFile(std::size_t size) {
  // This line has 85 bytes; size must leave room for it and at least one row.
  std::string csv = "Serial,Owner,Capacity l,Working pressure bar,Material,Hydro due,Inspection due,Notes\n";
  int rows = 0;
  // Adds a row of exactly length bytes, line end included. The running number gives each row a
  // serial of its own, so each counts as added.
  const auto row = [&](std::size_t length) {
    std::string line = fmt::format("S-{:05},Anna,12,232,steel,2029-05,2027-11,", ++rows);
    line += std::string(length - line.size() - 1, 'n') + "\n";
    csv += line;
  };
  constexpr std::size_t full = 220;  // notes of 176 characters
  constexpr std::size_t least = 50;  // notes of 6
  while (size - csv.size() >= full + least) row(full);
  // The loop stops with 50 to 269 bytes left, enough for a valid row. For two mebibytes it writes
  // 9531 full rows and leaves 247 bytes, which become rows of 123 and 124, 9533 in all.
  const std::size_t rest = size - csv.size();
  if (rest > full) {
    row(rest / 2);
    // Measured again instead of using rest / 2, which would lose a byte when rest is odd.
    row(size - csv.size());
  } else {
    row(rest);
  }
  return {csv, rows};
}

// Cuts body into chunks of at most 64 KiB, each with its size in hex. The closing chunk of size 0
// is left out, so that a caller can end the body or go on with one more chunk.
std::string chunked(std::string_view body) {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += 65536) {
    const auto piece = body.substr(at, 65536);
    out += fmt::format("{:x}\r\n", piece.size());
    out += piece;
    out += "\r\n";
  }
  return out;
}

class ImportBodyTest : public RecordApiTest {
 protected:
  // Sends bytes on a connection and reads one answer.
  HttpResponse exchange(asio::ip::tcp::socket& socket, const std::string& bytes) {
    asio::write(socket, asio::buffer(bytes));
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    http::read(socket, buffer, parser);
    // Bytes read beyond the answer would be lost with this buffer, so there must be none.
    EXPECT_EQ(buffer.size(), 0u);
    return parser.release();
  }
  // The connection goes on after an answer: the next request on it is served.
  void expectOpen(asio::ip::tcp::socket& socket) {
    EXPECT_EQ(exchange(socket, "GET /api/version HTTP/1.1\r\nHost: x\r\n\r\n").body(), "{\"version\":\"2.0.0\"}\n");
  }
  // The server closes the connection after its answer.
  static void expectClosed(asio::ip::tcp::socket& socket) {
    bool closed = false;
    EXPECT_EQ(receive(socket, 5s, {}, &closed), "");
    EXPECT_TRUE(closed);
  }
};

TEST_F(ImportBodyTest, AFileOfTwoMebibytesIsReadWhetherItsLengthIsAnnouncedOrItComesInChunks) {
  const auto [csv, rows] = registerFile(2 * mebibyte);
  ASSERT_EQ(csv.size(), 2 * mebibyte);
  // The same answer is expected three times: with dryRun the rows are not stored, so the file is
  // new on each sending. Doubled braces stand for single ones in the format.
  const std::string added = fmt::format("{{\"added\":{},\"updated\":0,\"unchanged\":0}}\n", rows);
  const std::string head = "POST /api/cylinders/import?dryRun=1 HTTP/1.1\r\nHost: x\r\n";
  {
    auto socket = connect();
    const auto res = exchange(socket, head + "Content-Length: " + std::to_string(csv.size()) + "\r\n\r\n" + csv);
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(res.body(), added);
    expectOpen(socket);
  }
  {
    auto socket = connect();
    const auto res = exchange(socket, head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(csv) + "0\r\n\r\n");
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(res.body(), added);
    expectOpen(socket);
  }
  // Announced with Expect, the file is asked for.
  auto socket = connect();
  // Only the headers go out here. The file follows once the server has answered 100, and the
  // exchange below then reads the final answer.
  const auto answer = head + "Expect: 100-continue\r\nContent-Length: " + std::to_string(csv.size()) + "\r\n\r\n";
  asio::write(socket, asio::buffer(answer));
  EXPECT_EQ(receive(socket, 5s, [](std::string_view got) { return got.ends_with("\r\n\r\n"); }),
            "HTTP/1.1 100 Continue\r\n\r\n");
  EXPECT_EQ(exchange(socket, csv).body(), added);
}

TEST_F(ImportBodyTest, ALargerFileIsRefusedWithTheImportsOwnAnswer) {
  // Without dryRun, so rows that were taken in would show in the total at the end.
  const std::string head = "POST /api/cylinders/import HTTP/1.1\r\nHost: x\r\n";
  const std::string refused = errorBody("file is larger than 2 MiB");
  {
    // Refused on its announced length, before a byte of it is sent.
    auto socket = connect();
    // One byte over the limit, 2097153.
    const auto res = exchange(socket, head + "Content-Length: " + std::to_string(2 * mebibyte + 1) + "\r\n\r\n");
    EXPECT_EQ(res.result_int(), 413);
    EXPECT_EQ(res[http::field::content_type], "application/json");
    EXPECT_EQ(res.body(), refused);
    expectClosed(socket);
  }
  {
    // Refused at the chunk that goes beyond.
    auto socket = connect();
    // The limit is used up exactly by 32 full chunks. The size line of the next chunk announces
    // one byte more, and the refusal must come without that byte being sent.
    const auto res =
        exchange(socket, head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(std::string(2 * mebibyte, 'x')) + "1\r\n");
    EXPECT_EQ(res.result_int(), 413);
    EXPECT_EQ(res.body(), refused);
    expectClosed(socket);
  }
  EXPECT_EQ(boost::json::parse(request("GET", "/api/cylinders").body()).at("total"), 0);
}

TEST_F(ImportBodyTest, EveryOtherEndpointKeepsItsMebibyteAndItsPlainAnswer) {
  const std::string plain = "413 Request Entity Too Large";
  // Two of the targets only resemble the import's path, which shows that neither a longer path nor
  // a longer last segment gets the larger limit.
  for (const std::string target : {"/api/cylinders", "/api/measurements", "/api/cylinders/import/x",
                                   "/api/cylinders/imports"}) {
    {
      auto socket = connect();
      const auto res = exchange(socket, "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                            std::to_string(mebibyte + 1) + "\r\n\r\n");
      EXPECT_EQ(res.result_int(), 413) << target;
      EXPECT_EQ(res[http::field::content_type], "text/plain; charset=utf-8") << target;
      EXPECT_EQ(res.body(), plain) << target;
      expectClosed(socket);
    }
    auto socket = connect();
    // Here 16 full chunks reach the limit, and the size line of the next one goes beyond it.
    const auto res = exchange(socket, "POST " + target + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                          chunked(std::string(mebibyte, 'x')) + "1\r\n");
    EXPECT_EQ(res.result_int(), 413) << target;
    EXPECT_EQ(res.body(), plain) << target;
    expectClosed(socket);
  }
}

}  // namespace
}  // namespace tankwright::web
