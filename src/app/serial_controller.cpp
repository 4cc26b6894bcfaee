#include "app/serial_controller.hpp"

#include <chrono>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/logger.hpp"
#include "base/quote.hpp"
#include "serialreader/serial_reader.hpp"
#include "serialreader/simulator.hpp"
#include "storage/storage.hpp"

namespace tankwright::app {

namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

constexpr auto switchPause = std::chrono::milliseconds(200);

asio::awaitable<void> runInputTask(std::shared_ptr<base::Context> ctx, storage::Storage& store, bool simulate,
                                   std::string port) {
  if (simulate) {
    auto ended = co_await serialreader::RunSimulator(ctx, store);
    if (!ended) base::log("serial simulator stopped: {}", ended.error());
  } else {
    auto ended = co_await serialreader::Run(ctx, port, store);
    if (!ended) base::log("serial reader stopped: {}", ended.error());
  }
}

}  // namespace

asio::awaitable<void> runSerialController(std::shared_ptr<base::Context> parentCtx, storage::Storage& store,
                                          bool simulate, std::string initialPort) {
  const auto executor = co_await asio::this_coro::executor;
  std::string currentPort = std::move(initialPort);
  for (;;) {
    auto childCtx = parentCtx->child();
    // A strand of its own: the task's port and timers are used by it alone.
    asio::co_spawn(asio::make_strand(executor), runInputTask(childCtx, store, simulate, currentPort), asio::detached);

    for (;;) {
      const auto event = co_await (parentCtx->done() ||
                                   store.RestartChan().async_receive(asio::as_tuple(asio::use_awaitable)));
      if (event.index() == 0 || std::get<0>(std::get<1>(event))) {
        // The restart queue is never closed; should it fail anyway, nothing
        // but the end of the program can be waited for.
        co_await parentCtx->done();
        childCtx->cancel();
        co_return;
      }

      base::log("serial restart requested");
      auto [settings, failure] = store.settings().GetSettings();
      if (failure) {
        base::log("failed to read settings: {}", *failure);
        continue;
      }
      if (settings.SerialPort.empty() || settings.SerialPort == currentPort) {
        base::log("serial port unchanged ({}), ignoring restart", base::quote(currentPort));
        continue;
      }

      // The old task is not waited for: it may still be closing its device
      // while the new one opens another.
      childCtx->cancel();
      asio::steady_timer pause(executor, switchPause);
      const auto paused =
          co_await (parentCtx->done() || pause.async_wait(asio::as_tuple(asio::use_awaitable)));
      if (paused.index() == 0) co_return;
      currentPort = std::move(settings.SerialPort);
      break;
    }
  }
}

}  // namespace tankwright::app
