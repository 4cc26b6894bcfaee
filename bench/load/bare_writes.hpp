#pragma once

#include <cstddef>

#include "load/fanout.hpp"

namespace tankwright::bench {

// What the same fan-out costs at its least: a process that is woken through
// a pipe and writes frameBytes ready bytes to each of count loopback TCP
// sockets with one non-blocking send each, on the readings' schedule, read
// back by this tool the way FanoutClients reads the server. Measured in the
// same run as the server, it tells how much of the server's CPU per reading
// and client is the kernel's share of the write on this machine.
struct BareWriteResult {
  double cpuPerWriteUs = 0;  // the writing process's CPU over the run, per send
  double p99Us = 0;          // wake-up byte written to frame read
  double delivered = 0;  // fraction of rounds × sockets that arrived
};

BareWriteResult measureBareWrites(int count, std::size_t frameBytes, const Readings& readings);

}  // namespace tankwright::bench
