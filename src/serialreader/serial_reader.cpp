#include "serialreader/serial_reader.hpp"

#include <array>
#include <cerrno>
#include <string_view>
#include <variant>

#include <sys/ioctl.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/logger.hpp"
#include "serialreader/line_splitter.hpp"
#include "serialreader/parse_line.hpp"
#include "storage/storage.hpp"

namespace tankwright::serialreader {

namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using SerialPort = asio::serial_port;

// Asio opens the device read-write, non-blocking and without making it our
// controlling terminal, and puts it in raw mode (a read returns as soon as
// one byte is there; carrier ignored). We add the exclusive claim and the
// line settings; the modem control lines (DTR, RTS) are left as they are.
base::Result<> openSerialPort(SerialPort& sp, const std::string& port) {
  boost::system::error_code error;
  sp.open(port, error);
  if (!error && ::ioctl(sp.native_handle(), TIOCEXCL) != 0) {
    error.assign(errno, boost::system::system_category());
  }
  if (!error) sp.set_option(SerialPort::baud_rate(baudRate), error);
  if (!error) sp.set_option(SerialPort::character_size(8), error);
  if (!error) sp.set_option(SerialPort::parity(SerialPort::parity::none), error);
  if (!error) sp.set_option(SerialPort::stop_bits(SerialPort::stop_bits::one), error);
  if (!error) sp.set_option(SerialPort::flow_control(SerialPort::flow_control::none), error);
  if (error) {
    boost::system::error_code ignored;
    sp.close(ignored);
    return base::fail(error.message());
  }
  return {};
}

void closeSerialPort(SerialPort& sp) {
  // Give up the claim first: where the device outlives our descriptor (a
  // pseudo-terminal), it would otherwise stay locked against our next open.
  ::ioctl(sp.native_handle(), TIOCNXCL);
  boost::system::error_code error;
  sp.close(error);
  if (error) base::log("failed to close serial port: {}", error.message());
}

// True when interval passed, false when ctx was cancelled first.
asio::awaitable<bool> waitToRetry(std::shared_ptr<base::Context> ctx, std::chrono::milliseconds interval) {
  asio::steady_timer timer(co_await asio::this_coro::executor, interval);
  const auto winner = co_await (ctx->done() || timer.async_wait(asio::as_tuple(asio::use_awaitable)));
  co_return winner.index() == 1;
}

// Publishes readings from the open port until ctx is cancelled (no error) or
// the port fails (its error). The read waits together with the cancellation,
// so silence of any length is never an error and never delays stopping.
asio::awaitable<base::Result<>> readLoop(std::shared_ptr<base::Context> ctx, SerialPort& r, storage::Storage& store,
                                         const std::string& port) {
  LineSplitter splitter;
  std::array<char, LineSplitter::maxLine> chunk;
  const auto publish = [&store](std::string_view line) {
    if (auto sample = ParseLine(line)) store.SetLatestSample(CopySampleToLatestSample(*sample));
  };
  const auto tooLong = [&port] {
    base::log("serial line on {} longer than {} bytes, skipped", port, LineSplitter::maxLine);
  };
  for (;;) {
    if (ctx->cancelled()) co_return base::Result<>{};
    const auto read =
        co_await (ctx->done() || r.async_read_some(asio::buffer(chunk), asio::as_tuple(asio::use_awaitable)));
    if (read.index() == 0) co_return base::Result<>{};
    const auto [error, size] = std::get<1>(read);
    // End of file counts too: a hung-up terminal reads as empty forever.
    if (error) co_return base::fail(error.message());
    splitter.feed(std::string_view(chunk.data(), size), publish, tooLong);
  }
}

base::Result<> canceled() { return base::fail(std::string(base::Context::canceled_text)); }

}  // namespace

asio::awaitable<base::Result<>> Run(std::shared_ptr<base::Context> ctx, std::string port, storage::Storage& store,
                                    std::chrono::milliseconds retryInterval) {
  const auto executor = co_await asio::this_coro::executor;
  for (;;) {
    SerialPort sp(executor);
    if (!openSerialPort(sp, port)) {
      if (!co_await waitToRetry(ctx, retryInterval)) co_return canceled();
      continue;
    }
    base::log("Serial reader started on {} @ {} baud (8N1)", port, baudRate);
    auto outcome = co_await readLoop(ctx, sp, store, port);
    if (!outcome) base::log("serial port {} failed: {}; reopening", port, outcome.error());
    closeSerialPort(sp);
    if (outcome) co_return outcome;
    // Waiting first keeps a device that opens but cannot be read from
    // spinning through open and close.
    if (!co_await waitToRetry(ctx, retryInterval)) co_return canceled();
  }
}

}  // namespace tankwright::serialreader
