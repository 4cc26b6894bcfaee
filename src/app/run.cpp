#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/open_file_limit.hpp"
#include "app/root_context.hpp"
#include "app/serial_controller.hpp"
#include "base/logger.hpp"
#include "printing/queue.hpp"
#include "storage/storage.hpp"
#include "web/server.hpp"

namespace tankwright::app {

namespace asio = boost::asio;

namespace {

using ShutdownQueue = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

void closeStorage(storage::Storage& store) {
  if (auto closed = store.Close(); !closed) base::log("failed to close storage: {}", closed.error());
}

asio::awaitable<void> watchShutdown(ShutdownQueue& shutdownChan, RootContext& root) {
  auto [error] = co_await shutdownChan.async_receive(asio::as_tuple(asio::use_awaitable));
  if (!error) root.stop();
}

asio::awaitable<int> mainTask(storage::Storage& store, printing::Queue& printQueue, RootContext& root,
                              std::string address) {
  auto srv = web::NewServer(store, printQueue);
  // Every change of a print job goes out to the live clients, for as long as
  // the server is there to send it.
  printQueue.Jobs().SetListener([&srv = *srv](const printing::PrintJob& job) { srv.PublishPrintJob(job); });
  auto served = co_await srv->ListenAndServe(root.context(), std::move(address));
  printQueue.Jobs().SetListener({});
  if (!served) {
    base::log("web server failed: {}", served.error());
    co_return 1;
  }
  root.stop();
  closeStorage(store);
  co_return 0;
}

}  // namespace

int run(const Flags& flags) {
  raiseOpenFileLimit();
  // The print worker runs for the whole life of the program.
  printing::Queue printQueue;
  // One io thread. Measured: a second one made every request a third dearer
  // (the two hand each other the work through the kernel), and helped
  // neither the live channel (one strand) nor the log (one connection).
  // What may block for long runs on the blocking pool.
  asio::io_context io(1);

  auto store = storage::NewWithPath(flags.dbPath, io.get_executor());
  if (!store) {
    std::cerr << store.error().message() << '\n';
    return 2;
  }
  auto [settings, settings_failure] = (*store)->settings().GetSettings();
  const std::string serialPort = settings_failure ? std::string() : settings.SerialPort;

  ShutdownQueue shutdownChan(io, 1);
  RootContext root(io);
  asio::co_spawn(io, watchShutdown(shutdownChan, root), asio::detached);
  asio::co_spawn(asio::make_strand(io), runSerialController(root.context(), **store, flags.simulate, serialPort),
                 asio::detached);

  int status = 0;
  asio::co_spawn(io, mainTask(**store, printQueue, root, "0.0.0.0:" + flags.port), [&](std::exception_ptr failure, int result) {
    status = failure ? 1 : result;
    io.stop();
  });

  io.run();
  // Tasks still at work (readers, connections, print jobs) end with the
  // process: nothing is torn down behind them.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace tankwright::app
