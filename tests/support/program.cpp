/*
 * Starts the program under test on a loopback port and speaks HTTP to it. Program picks the port,
 * builds the command line and hands it to its Child; wait_until_listening() then polls with bare
 * TCP connects, so call it before sending requests. HttpClient keeps its connection state in Impl,
 * which keeps Boost out of the header.
 */
#include "support/program.hpp"

#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#ifndef TANKWRIGHT_BINARY
#error "TANKWRIGHT_BINARY names the program under test"
#endif

namespace tankwright::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

unsigned short free_port() {
  asio::io_context io;
  // Port 0 lets the system choose; the acceptor closes on return, which frees the number for the
  // program to bind.
  tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return probe.local_endpoint().port();
}

struct HttpClient::Impl {
  explicit Impl(unsigned short port) : port(port), socket(io) {}
  unsigned short port;
  // Declared before socket, which is built on it and must be destroyed first.
  asio::io_context io;
  tcp::socket socket;
  beast::flat_buffer buffer;
};

HttpClient::HttpClient(unsigned short port) : impl_(std::make_unique<Impl>(port)) {}
HttpClient::~HttpClient() = default;

std::optional<HttpAnswer> HttpClient::request(const std::string& method, const std::string& target,
                                              const std::string& body) {
  auto& c = *impl_;
  boost::system::error_code error;
  if (!c.socket.is_open()) {
    // Bytes left from an earlier connection would be parsed as the start of the next answer.
    c.buffer.clear();
    c.socket.connect({asio::ip::make_address("127.0.0.1"), c.port}, error);
    if (error) {
      // connect() opened the socket itself, so without this close the next call would see it open
      // and skip connecting.
      c.socket.close(error);
      return std::nullopt;
    }
  }
  http::request<http::string_body> req(http::string_to_verb(method), target, 11);
  req.set(http::field::host, "127.0.0.1:" + std::to_string(c.port));
  if (!body.empty()) req.set(http::field::content_type, "application/json");
  req.body() = body;
  req.prepare_payload();
  http::response<http::string_body> res;
  http::write(c.socket, req, error);
  if (!error) http::read(c.socket, c.buffer, res, error);
  // An answer that ends keep-alive closes the socket too, so the next request reconnects instead
  // of writing to a finished connection.
  if (error || !res.keep_alive()) {
    boost::system::error_code ignored;
    c.socket.close(ignored);
  }
  if (error) return std::nullopt;
  return HttpAnswer{static_cast<int>(res.result_int()), std::move(res.body())};
}

Program::Program(const std::filesystem::path& workdir, const std::vector<std::string>& args,
                 const std::vector<std::string>& launcher)
    : workdir_(workdir), port_(free_port()), child_(launcher.empty() ? TANKWRIGHT_BINARY : launcher.front(), [&] {
        // port_ is declared before child_, so it is already set here. With launcher
        // {"/usr/bin/prlimit", "--nofile=64", "--"} the child runs prlimit with --nofile=64, --,
        // the program, -dbpath data, -port and the number, then args.
        std::vector<std::string> all;
        if (!launcher.empty()) {
          all.assign(launcher.begin() + 1, launcher.end());
          all.push_back(TANKWRIGHT_BINARY);
        }
        all.insert(all.end(), {"-dbpath", "data", "-port", std::to_string(port_)});
        all.insert(all.end(), args.begin(), args.end());
        return all;
      }(), workdir) {}

bool Program::wait_until_listening(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  asio::io_context io;
  while (std::chrono::steady_clock::now() < deadline) {
    if (child_.wait(std::chrono::milliseconds(0))) return false;
    tcp::socket probe(io);
    boost::system::error_code error;
    probe.connect({asio::ip::make_address("127.0.0.1"), port_}, error);
    if (!error) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string measurement_json(const std::string& customer) {
  return R"({"timestamp":1714566896,"helium":35.2,"oxygen":21,"temperature":22.5,"pressure":998.4,)"
         R"("tankPressure":232,"mod":33,"blender":"Anna","customer":")" +
         customer + "\"}";
}

}  // namespace tankwright::test
