/*
 * Writes made-up analyzer lines to a pseudo-terminal on a schedule and times how long each takes
 * to come back as a WebSocket frame at every client. The timestamp ties the two ends together:
 * line i carries firstTimestamp + i, and a frame's timestamp less firstTimestamp gives i again,
 * the index of its send time. The server must already be reading the analyzer's path when measure
 * runs. Bytes of a frame that is split over several reads wait in the client's pending buffer.
 */
#include "load/fanout.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/epoll.h>
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "load/loopback.hpp"
#include "load/schedule.hpp"
#include "load/stats.hpp"

namespace tankwright::bench {

namespace {

using Clock = std::chrono::steady_clock;

// The gas values are fixed and only the time changes: 1714521600 becomes 2024/05/01 00:00:00. It
// is written in UTC, and measure counts a frame only if the server turns it back into the same
// number.
std::string analyzerLine(std::int64_t timestamp) {
  const std::time_t t = static_cast<std::time_t>(timestamp);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  char line[128];
  std::snprintf(line, sizeof line, "He  35.2 %% O2  21.0 %% Ti  22.5 ~C 998.4 hPa %04d/%02d/%02d %02d:%02d:%02d\r\n",
                utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return line;
}

// Calls onText(payload, frame size) for every complete text frame at the front of bytes
// (server frames are never masked) and removes the frames it used.
template <class OnText>
void takeFrames(std::string& bytes, OnText&& onText) {
  std::size_t at = 0;
  // Two bytes are the shortest header. Whenever less than a whole frame is left, the loop stops
  // with at on its first byte, so it can be tried again when more has come.
  while (bytes.size() - at >= 2) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const int opcode = byte(0) & 0x0F;
    std::uint64_t length = byte(1) & 0x7F;
    std::size_t header = 2;
    // Lengths up to 125 stand in the second byte itself; 126 and 127 announce 2 or 8 more bytes,
    // highest first. After 126, the bytes 0x01 0x2C give 300, so the frame takes 304 bytes.
    if (length == 126) {
      if (bytes.size() - at < 4) break;
      length = (std::uint64_t{byte(2)} << 8) | byte(3);
      header = 4;
    } else if (length == 127) {
      if (bytes.size() - at < 10) break;
      length = 0;
      for (int i = 0; i < 8; ++i) length = (length << 8) | byte(2 + static_cast<std::size_t>(i));
      header = 10;
    }
    // Compared by subtraction, because header + length could overflow with a 64-bit length. The
    // checks above keep the left side from going below zero.
    if (bytes.size() - at - header < length) break;
    // Other kinds of frame are skipped but still removed. The view points into bytes, so onText
    // must not keep it.
    if (opcode == 0x1) onText(std::string_view(bytes).substr(at + header, length), header + length);
    at += header + length;
  }
  // Erased once after the loop, so that the remaining bytes are moved only once.
  bytes.erase(0, at);
}

// The "timestamp" of a "sample_data" message; -1 for anything else.
std::int64_t sampleTimestamp(std::string_view message) {
  constexpr std::string_view key = "\"timestamp\":";
  if (message.find("\"sample_data\"") == std::string_view::npos) return -1;
  const auto at = message.find(key);
  if (at == std::string_view::npos) return -1;
  std::int64_t value = -1;
  const char* begin = message.data() + at + key.size();
  // from_chars skips no spaces and leaves value untouched when it finds no number, so -1 stands
  // unless digits follow the colon at once.
  std::from_chars(begin, message.data() + message.size(), value);
  return value;
}

}  // namespace

Analyzer::Analyzer() {
  char name[256] = {};
  if (::openpty(&controller_, &device_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  path_ = name;
  // No echo or line editing before the server sets its own line settings.
  termios settings{};
  ::tcgetattr(device_, &settings);
  ::cfmakeraw(&settings);
  ::tcsetattr(device_, TCSANOW, &settings);
}

Analyzer::~Analyzer() {
  ::close(controller_);
  ::close(device_);
}

void Analyzer::write(std::string_view bytes) const {
  // A write may take only part: if 50 of 70 bytes go out, the next turn sends the other 20.
  while (!bytes.empty()) {
    const ssize_t n = ::write(controller_, bytes.data(), bytes.size());
    if (n <= 0) throw std::runtime_error("write to pseudo-terminal failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

FanoutClients::FanoutClients(unsigned short port, int count) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) throw std::runtime_error("epoll_create1 failed");
  for (int i = 0; i < count; ++i) {
    Client client;
    // The upgrade is read in blocking mode and may bring the first frames along; they go into
    // pending. Only after it is the socket made non-blocking, which measure needs to read it until
    // it is empty.
    client.fd = openWebSocket(port, client.pending);
    if (client.fd < 0) throw std::runtime_error("WebSocket upgrade failed");
    ::fcntl(client.fd, F_SETFL, ::fcntl(client.fd, F_GETFL) | O_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    // An index and not a pointer, since clients_ may move its elements as it grows.
    event.data.u32 = static_cast<std::uint32_t>(clients_.size());
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, client.fd, &event);
    clients_.push_back(std::move(client));
  }
}

FanoutClients::~FanoutClients() {
  for (const auto& client : clients_) ::close(client.fd);
  ::close(epoll_);
}

FanoutResult FanoutClients::measure(const Analyzer& analyzer, const Readings& readings) {
  const auto lines = static_cast<std::size_t>(readings.count);
  const std::size_t expected = clients_.size() * lines;
  std::vector<Clock::time_point> sentAt(lines);
  // Marks each line seen per client, so that a repeated frame counts once. Otherwise pump could
  // reach expected while other frames were still missing.
  std::vector<std::vector<bool>> seen(clients_.size(), std::vector<bool>(lines));
  std::vector<double> latencies;
  latencies.reserve(expected);
  std::size_t frameBytes = 0;

  const auto pump = [&](Clock::time_point until) {
    epoll_event events[256];
    while (latencies.size() < expected) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) break;
      const int n = ::epoll_wait(epoll_, events, 256, static_cast<int>(left.count()));
      const auto arrived = Clock::now();
      for (int k = 0; k < n; ++k) {
        const auto index = events[k].data.u32;
        auto& client = clients_[index];
        char buffer[16384];
        ssize_t got = 0;
        // Reads until the socket is empty (-1) or closed (0). What came before a close is still
        // taken as frames below.
        while ((got = ::recv(client.fd, buffer, sizeof buffer, 0)) > 0) {
          client.pending.append(buffer, static_cast<std::size_t>(got));
        }
        takeFrames(client.pending, [&](std::string_view message, std::size_t size) {
          const std::int64_t line = sampleTimestamp(message) - readings.firstTimestamp;
          if (line < 0 || line >= readings.count || seen[index][static_cast<std::size_t>(line)]) return;
          frameBytes = size;
          seen[index][static_cast<std::size_t>(line)] = true;
          latencies.push_back(std::chrono::duration<double, std::micro>(arrived - sentAt[static_cast<std::size_t>(line)]).count());
        });
        // Level-triggered epoll would report a closed socket at every wait and keep this loop
        // spinning. The descriptor stays open until the destructor closes it.
        if (got == 0) {
          // Closed by the server: nothing more will come from it.
          ::epoll_ctl(epoll_, EPOLL_CTL_DEL, client.fd, nullptr);
        }
      }
    }
  };

  runOnSchedule(
      lines, readings.perSecond,
      [&](std::size_t i) {
        // The line is made before the clock is read, so that formatting it is not part of the
        // latency.
        const std::string line = analyzerLine(readings.firstTimestamp + static_cast<std::int64_t>(i));
        sentAt[i] = Clock::now();
        analyzer.write(line);
      },
      pump, [&] { return latencies.size(); });

  FanoutResult result;
  result.p50Us = percentile(latencies, 0.50);
  result.p99Us = percentile(latencies, 0.99);
  result.maxUs = percentile(latencies, 1.0);
  // Without clients or readings nothing is expected, and 0 is given instead of a division by zero.
  result.delivered = expected == 0 ? 0 : static_cast<double>(latencies.size()) / static_cast<double>(expected);
  result.frameBytes = frameBytes;
  return result;
}

}  // namespace tankwright::bench
