#include "load/loopback.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tankwright::bench {

namespace {

// send may take only part of the bytes, so it goes on from sent. MSG_NOSIGNAL turns a connection
// closed by the server into false; without it SIGPIPE would end the process.
bool sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int connectLoopback(unsigned short port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  // Without this, Nagle's algorithm could hold back a small write until earlier data is
  // acknowledged, which would show in the timings.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

std::optional<std::string> httpGet(unsigned short port, const std::string& target) {
  return httpExchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// Reads until the server closes the connection, so the request has to ask for that; on a
// connection kept alive, recv would go on waiting.
std::optional<std::string> httpExchange(unsigned short port, const std::string& request) {
  const int fd = connectLoopback(port);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> answer;
  if (sendAll(fd, request)) {
    std::string text;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    // Only an orderly close (0) makes an answer; after an error (-1) the part already read is
    // dropped.
    if (n == 0 && !text.empty()) answer = std::move(text);
  }
  ::close(fd);
  return answer;
}

std::optional<HttpAnswer> parseAnswer(std::string_view text) {
  const auto headEnd = text.find("\r\n\r\n");
  if (!text.starts_with("HTTP/1.1 ") || headEnd == std::string_view::npos) return std::nullopt;
  HttpAnswer answer;
  // 9 is the length of "HTTP/1.1 ". from_chars stops at the first character that is not a digit,
  // so "200 OK" gives 200.
  if (std::from_chars(text.data() + 9, text.data() + text.size(), answer.status).ec != std::errc()) {
    return std::nullopt;
  }
  std::optional<std::size_t> length;
  // headEnd is itself a line end, so the first find cannot fail. Without header lines at starts 2
  // past headEnd and the loop does not run; otherwise the last line ends exactly at headEnd.
  for (auto at = text.find("\r\n") + 2; at < headEnd;) {
    const auto lineEnd = text.find("\r\n", at);
    const auto line = text.substr(at, lineEnd - at);
    at = lineEnd + 2;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string name(line.substr(0, colon));
    // Header names are case-insensitive. The unsigned char parameter matters, as tolower is
    // undefined for negative values other than EOF.
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    auto value = line.substr(colon + 1);
    while (value.starts_with(' ')) value.remove_prefix(1);
    if (name == "content-type") {
      answer.contentType = value;
    } else if (name == "content-length") {
      std::size_t n = 0;
      if (std::from_chars(value.data(), value.data() + value.size(), n).ec != std::errc()) return std::nullopt;
      length = n;
    }
  }
  answer.body = text.substr(headEnd + 4);
  // The body must be exactly as long as announced, so an answer that is cut off, too long or
  // without Content-Length, such as a chunked one, gives nothing.
  if (!length || answer.body.size() != *length) return std::nullopt;
  return answer;
}

int openWebSocket(unsigned short port, std::string& rest) {
  const int fd = connectLoopback(port);
  if (fd < 0) return -1;
  const std::string request =
      "GET /api/ws HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
      "Sec-WebSocket-Version: 13\r\n\r\n";
  std::string text;
  if (sendAll(fd, request)) {
    char buffer[1024];
    // The head may come in several pieces, so the whole text so far is searched each time.
    while (text.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // After a failed send text is empty, so that case also ends here, where the socket is closed.
  const auto end = text.find("\r\n\r\n");
  if (end == std::string::npos || !text.starts_with("HTTP/1.1 101")) {
    ::close(fd);
    return -1;
  }
  // The last recv may have read past the head. Those bytes are already WebSocket frames and would
  // be lost to the caller if they were not handed over.
  rest = text.substr(end + 4);
  return fd;
}

}  // namespace tankwright::bench
