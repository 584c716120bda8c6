#pragma once
// Several simulated motor boards on one serial line: each complete request frame goes to the
// board whose address it carries, which answers with a reply frame (or, with a fault, with a
// damaged, late or no reply). Keeps a log of every request for tests. Thread-safe: the line's
// serving thread and a test may use it at the same time.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "sim/battery_model.h"
#include "sim/fault_plan.h"
#include "sim/motor_board.h"

namespace orvo::sim {

struct LoggedCommand {
  std::uint64_t timeMs = 0;  // simulator clock
  int address = 0;
  std::uint8_t axis = 0;
  std::uint8_t opcode = 0;
  std::vector<std::uint16_t> data;
  bool checksumOk = false;
  bool answered = false;
  std::uint8_t status = 0;
  std::vector<std::uint16_t> reply;
  std::optional<FaultKind> fault;
};

// What goes back on the line for one request.
struct BusReply {
  std::vector<std::uint8_t> bytes;  // empty: nothing is sent
  std::chrono::milliseconds delay{0};
  // Sent on its own after the reply: after `tailDelay`, or at once when the next request
  // arrives first.
  std::vector<std::uint8_t> tail;
  std::chrono::milliseconds tailDelay{0};
};

// A snapshot of one board's axis.
struct AxisState {
  MotionAxis::Registers buffered;
  MotionAxis::Registers active;
  std::int32_t commandedPosition = 0;
  std::int32_t commandedVelocity = 0;
};

class BoardBus {
 public:
  // `clock` drives the boards' motion and battery models and must outlive the bus.
  BoardBus(const std::vector<int>& addresses, const platform::MonotonicClock& clock);

  BusReply Handle(std::span<const std::uint8_t> request);

  // Test access to a board; false or nullopt when no board has the address.
  bool SetDigitalInputs(int address, std::uint16_t bits);
  std::optional<std::uint16_t> DigitalOutputs(int address) const;
  bool SetAnalog(int address, int channel, std::uint16_t reading);
  bool SetBattery(int address, BatteryModel model);
  bool SetSignalStatus(int address, std::uint16_t status);
  bool SetVersion(int address, const wire::Version& version);
  std::optional<AxisState> Axis(int address) const;
  std::optional<std::uint16_t> LimitSwitchMode(int address) const;
  std::optional<Breakpoint> BreakpointOf(int address, int id) const;

  void InjectFault(const Fault& fault);
  void ClearFaults();

  std::vector<LoggedCommand> CommandLog() const;
  void ClearCommandLog();

 private:
  MotorBoard* Find(int address);
  const MotorBoard* Find(int address) const;
  BusReply Answer(MotorBoard& board, std::span<const std::uint8_t> request,
                  const std::optional<Fault>& fault, LoggedCommand& entry);

  const platform::MonotonicClock& m_clock;
  mutable std::mutex m_lock;
  std::vector<MotorBoard> m_boards;
  FaultPlan m_faults;
  std::vector<LoggedCommand> m_log;
};

}  // namespace orvo::sim
