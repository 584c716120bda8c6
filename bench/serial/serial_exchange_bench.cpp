// Command exchanges per second between the serial transport and the motor-board simulator on a
// pseudo-terminal at 250000 baud, against the time the bytes need on the real line (11 bits a
// byte: start bit, 8 data bits, 2 stop bits).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "robot/drivers/ftdi_ports.h"
#include "robot/drivers/serial_port.h"
#include "robot/drivers/serial_transport.h"
#include "sim/motor_board_simulator.h"

namespace {

using orvo::drivers::AxisHandle;

// Used both to open the port and to compute the wire bound, so the two stay in step. At 11 bits a
// byte, one byte takes 44 us.
constexpr int kBaud = 250000;
constexpr int kBitsPerByte = 11;

// Commands and replies are counted in 16-bit words without their 2-byte headers, so replyWords of
// 0 still means a 2-byte reply.
struct Exchange {
  const char* name;
  std::vector<std::uint16_t> command;
  std::size_t replyWords;
};

// Each entry comes to 10 bytes in total, so all three have the same wire time and their results
// compare directly. The benchmark's first argument is an index into this table.
const Exchange kExchanges[] = {
    {"GetCommandedPosition", {0x001D}, 2},   // 4 + 6 bytes
    {"SetVelocity", {0x0011, 0x0001, 0x2000}, 0},  // 8 + 2 bytes
    {"ReadAnalog", {0x00EF, 7}, 1},          // 6 + 4 bytes
};

// One simulator and one open port for the whole run.
struct Line {
  // Declared before the axis, so it is destroyed after it.
  std::unique_ptr<orvo::sim::MotorBoardSimulator> simulator;
  AxisHandle axis;
  bool ready = false;
};

// Set up once, on the first call. A failed start is remembered too: later runs find ready false
// and skip instead of trying again.
Line& TheLine() {
  static Line line = [] {
    Line made;
    std::string error;
    made.simulator = orvo::sim::MotorBoardSimulator::Start({{0, 1}, true, nullptr}, &error);
    if (!made.simulator) {
      std::fprintf(stderr, "no simulator: %s\n", error.c_str());
      return made;
    }
    ::setenv(orvo::drivers::kSerialPortsVariable, made.simulator->PortPath().c_str(), 1);
    // The environment variable has to name the simulator's port before OpenPort runs. Both calls
    // return 0 on success, and the axis is set up only if the port opened.
    made.ready = orvo::drivers::OpenPort(kBaud) == 0 &&
                 orvo::drivers::SetupAxisInterface(made.axis, 0, 0) == 0;
    return made;
  }();
  return line;
}

void BM_Exchange(benchmark::State& state) {
  const Exchange& exchange = kExchanges[state.range(0)];
  const bool wireTime = state.range(1) != 0;
  Line& line = TheLine();
  if (!line.ready) {
    state.SkipWithError("the simulator's port did not open");
    return;
  }
  // Set on every run because the simulator is shared and the previous run may have left the other
  // mode on.
  line.simulator->SetWireTimeEmulation(wireTime);
  state.SetLabel(std::string(exchange.name) + (wireTime ? ", wire time" : ", no wire time"));
  std::vector<std::uint16_t> reply(exchange.replyWords);
  std::int64_t failures = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A failed exchange is counted but does not stop the run, and its time stays in the average,
    // so the rates should be read together with the failures counter.
    if (orvo::drivers::SendCommand(*line.axis.transport, exchange.command, reply) != 0) {
      ++failures;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // For GetCommandedPosition: 2 + 2 + 2 + 4 = 10 bytes, 110 bits, 440 us, a bound of about 2273
  // exchanges per second. A measured 880 us would give an x_wire_time of 2.
  const auto bytes = 2 + 2 * exchange.command.size() + 2 + 2 * exchange.replyWords;
  const double wireSeconds = static_cast<double>(bytes * kBitsPerByte) / kBaud;
  const double perExchange = seconds / static_cast<double>(state.iterations());
  state.counters["exchanges_per_s"] = 1.0 / perExchange;
  state.counters["wire_bound_per_s"] = 1.0 / wireSeconds;
  state.counters["x_wire_time"] = perExchange / wireSeconds;
  state.counters["failures"] = static_cast<double>(failures);
}

// Six runs, each command with and without wire time. Real time is used because waiting for a reply
// takes little CPU time.
BENCHMARK(BM_Exchange)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"command", "wire"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace

