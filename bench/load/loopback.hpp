#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tankwright::bench {

// A blocking TCP connection to 127.0.0.1:port; -1 when refused.
int connectLoopback(unsigned short port);

// Sends one GET with "Connection: close" and reads the whole answer;
// nothing when the server does not answer.
std::optional<std::string> httpGet(unsigned short port, const std::string& target);

// An HTTP answer read to its end, split into what a comparison needs.
struct HttpAnswer {
  int status = 0;
  std::string contentType;
  std::string body;
};

// Splits an answer with a Content-Length (as httpGet reads it); nothing when
// it is not one.
std::optional<HttpAnswer> parseAnswer(std::string_view text);

// Sends one request as given (it must ask to close the connection) and
// reads the whole answer; nothing when the server does not answer.
std::optional<std::string> httpExchange(unsigned short port, const std::string& request);

// Opens a WebSocket connection to /api/ws (handshake done, socket still
// blocking); -1 when the upgrade fails. Bytes that came after the handshake
// answer go to rest.
int openWebSocket(unsigned short port, std::string& rest);

}  // namespace tankwright::bench
