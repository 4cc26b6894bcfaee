/*
 * Forks a process that sends a fixed frame to a set of loopback TCP sockets for each byte it gets
 * on a pipe, while the parent paces those bytes and times the frames' arrival. The sockets, the
 * pipe and the child's epoll set are made before the fork, and the parent then drops its copies of
 * what only the child uses. On the schedule the parent alternates between waking the child and
 * pumping its own epoll set, where byte counts per socket become latencies. The CPU is read for
 * the child alone, and must be read before the child is reaped.
 */
#include "load/bare_writes.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/unique_fd.hpp"
#include "load/cpu_time.hpp"
#include "load/schedule.hpp"
#include "load/stats.hpp"

namespace tankwright::bench {

namespace {

using Clock = std::chrono::steady_clock;

using base::UniqueFd;

// count connected loopback TCP pairs: the writer's ends (with TCP_NODELAY,
// as the server sets it) and the reader's ends, both non-blocking.
void connectPairs(int count, std::vector<UniqueFd>& writers, std::vector<UniqueFd>& readers) {
  const UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still 0 here, so bind picks a free one and getsockname writes it back into
  // address, which the connects below then use.
  if (listener.get() < 0 || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 128) != 0 ||
      ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on loopback for the bare writes");
  }
  for (int i = 0; i < count; ++i) {
    // Connecting and accepting in turn works on one thread because the kernel completes the
    // handshake from the listen backlog. With one connection pending at a time, the accepted
    // socket is the peer of this reader.
    UniqueFd reader(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (reader.get() < 0 || ::connect(reader.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect for the bare writes");
    }
    UniqueFd writer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (writer.get() < 0) throw std::runtime_error("cannot accept for the bare writes");
    // The reader becomes non-blocking only after connect: before it, connect could return while
    // still in progress and be taken for a failure.
    const int one = 1;
    ::setsockopt(writer.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(reader.get(), F_SETFL, ::fcntl(reader.get(), F_GETFL) | O_NONBLOCK);
    writers.push_back(std::move(writer));
    readers.push_back(std::move(reader));
  }
}

// The writing process: waits in epoll for the wake-up pipe (and, like an
// event loop, for its sockets), and for every byte on the pipe sends the
// frame once to every socket. Only system calls after fork.
[[noreturn]] void writeOnWakeUps(int epoll, int wakeUps, const std::vector<UniqueFd>& writers, const std::string& frame) {
  epoll_event events[64];
  char bytes[64];
  while (true) {
    const int n = ::epoll_wait(epoll, events, 64, -1);
    // A failed wait gives -1, which runs no iteration and waits again.
    for (int k = 0; k < n; ++k) {
      if (events[k].data.fd != wakeUps) continue;
      // One read may take several wake-ups when the writer has fallen behind: three queued bytes
      // give three rounds of sends, so no round is lost by the merging.
      const ssize_t got = ::read(wakeUps, bytes, sizeof bytes);
      // 0 is the end of the pipe, reached once the parent has closed its end. _exit skips the
      // destructors and the stdio buffers that fork copied from the parent.
      if (got <= 0) ::_exit(0);
      for (ssize_t b = 0; b < got; ++b) {
        // A send that the socket buffer cannot take is not retried; its bytes are missing from
        // delivered.
        for (const auto& writer : writers) ::send(writer.get(), frame.data(), frame.size(), MSG_NOSIGNAL);
      }
    }
  }
}

// The writing process, seen from here: closing its wake-up pipe ends it,
// and it is waited for, also when the measurement throws.
struct WriterProcess {
  pid_t pid;
  UniqueFd wakeUps;
  ~WriterProcess() {
    // This has to come before waitpid: with the pipe still open the child would go on waiting in
    // epoll, and waitpid would not return.
    wakeUps.reset();
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
};

}  // namespace

BareWriteResult measureBareWrites(int count, std::size_t frameBytes, const Readings& readings) {
  // frameBytes is a divisor in pump below, so zero must not get past here.
  if (count <= 0 || frameBytes == 0) throw std::invalid_argument("bare writes need sockets and a frame");
  std::vector<UniqueFd> writers;
  std::vector<UniqueFd> readers;
  connectPairs(count, writers, readers);
  const std::string frame(frameBytes, 'x');

  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  UniqueFd wakeUpsIn(pipeEnds[0]);
  UniqueFd wakeUpsOut(pipeEnds[1]);

  // The writer's epoll set is made here and inherited, so that the child
  // only waits and writes.
  UniqueFd writerEpoll(::epoll_create1(EPOLL_CLOEXEC));
  const auto watch = [](int epoll, int fd, std::uint32_t events, epoll_data_t data) {
    epoll_event event{};
    event.events = events;
    event.data = data;
    if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0) throw std::runtime_error("epoll_ctl failed");
  };
  watch(writerEpoll.get(), wakeUpsIn.get(), EPOLLIN, epoll_data_t{.fd = wakeUpsIn.get()});
  for (const auto& writer : writers) {
    // Edge-triggered, because the writer reads nothing from these sockets: a level-triggered event
    // would be reported again at every wait.
    watch(writerEpoll.get(), writer.get(), EPOLLIN | EPOLLRDHUP | EPOLLET, epoll_data_t{.fd = writer.get()});
  }

  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died between fork and prctl, the death signal would not come; the changed
    // parent id shows it.
    if (::getppid() != parent) ::_exit(1);
    ::close(pipeEnds[1]);  // else the pipe never ends for it
    writeOnWakeUps(writerEpoll.get(), wakeUpsIn.get(), writers, frame);
  }
  // From here on every way out of the function, a throw included, ends and reaps the child.
  const WriterProcess writer{child, std::move(wakeUpsOut)};
  writers.clear();
  wakeUpsIn.reset();
  writerEpoll.reset();

  const UniqueFd readerEpoll(::epoll_create1(EPOLL_CLOEXEC));
  for (std::size_t i = 0; i < readers.size(); ++i) {
    // The event carries the index, not the descriptor, so that pump finds both the reader and its
    // byte count with it.
    watch(readerEpoll.get(), readers[i].get(), EPOLLIN, epoll_data_t{.u64 = i});
  }

  const auto rounds = static_cast<std::size_t>(readings.count);
  const std::size_t expected = readers.size() * rounds;
  std::vector<Clock::time_point> sentAt(rounds);
  std::vector<std::size_t> received(readers.size(), 0);
  std::vector<double> latencies;
  latencies.reserve(expected);
  // Reads frames until the given time, or until every expected one has arrived.
  const auto pump = [&](Clock::time_point until) {
    epoll_event events[256];
    while (latencies.size() < expected) {
      // Rounded up, since 0.4 ms left would otherwise become a timeout of 0 and the loop would
      // spin until the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) break;
      const int n = ::epoll_wait(readerEpoll.get(), events, 256, static_cast<int>(left.count()));
      // One time for the whole batch, taken before any recv, so that reading the first sockets
      // does not lengthen the latencies of the later ones.
      const auto arrived = Clock::now();
      for (int k = 0; k < n; ++k) {
        const auto index = events[k].data.u64;
        char buffer[16384];
        ssize_t got = 0;
        // Frames are told apart by byte count alone, as TCP keeps their order. With 300-byte
        // frames, 450 bytes are one whole frame; 500 more make 950, so frames 1 and 2 are timed
        // now, against sentAt[1] and sentAt[2].
        std::size_t frames = received[index] / frameBytes;
        while ((got = ::recv(readers[index].get(), buffer, sizeof buffer, 0)) > 0) {
          received[index] += static_cast<std::size_t>(got);
        }
        // The cap at rounds keeps the index inside sentAt.
        for (const std::size_t now = std::min(received[index] / frameBytes, rounds); frames < now; ++frames) {
          latencies.push_back(std::chrono::duration<double, std::micro>(arrived - sentAt[frames]).count());
        }
      }
    }
  };

  const CpuMeter cpu({child});
  runOnSchedule(
      rounds, readings.perSecond,
      [&](std::size_t i) {
        // Taken before the write, because the child may run and its frames arrive before write
        // returns.
        sentAt[i] = Clock::now();
        if (::write(writer.wakeUps.get(), "w", 1) != 1) throw std::runtime_error("cannot wake the writer");
      },
      pump, [&] { return latencies.size(); });
  // Sampled while WriterProcess still holds the child; once it is reaped, its /proc entries are
  // gone.
  const auto used = cpu.stop();

  BareWriteResult result;
  // Divided by the sends asked for, not by the arrivals: 20 ms over 50 sockets and 200 rounds is 2
  // µs each.
  result.cpuPerWriteUs = std::chrono::duration<double, std::micro>(used.time).count() / static_cast<double>(expected);
  result.p99Us = percentile(latencies, 0.99);
  result.delivered = static_cast<double>(latencies.size()) / static_cast<double>(expected);
  return result;
}

}  // namespace tankwright::bench
