#pragma once
// One simulated motor board: a motion processor with one axis, eight analog inputs (channel 7
// measures the robot battery), 16 digital inputs and outputs at I/O address 0, and a signal
// status word. Not thread-safe on its own; the bus serialises access.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/battery_model.h"
#include "sim/motion_axis.h"
#include "sim/wire_protocol.h"

namespace orvo::sim {

inline constexpr int kAnalogChannels = 8;
inline constexpr int kBatteryChannel = 7;

// The signal status a board reports with both motor connections in place; it depends on the
// board's address (the connection check wiring): 0x0420 at address 0, 0x0460 at address 1.
std::uint16_t ConnectedSignalStatus(int address);

struct Breakpoint {
  std::uint16_t setup = 0;  // source axis << 12 | action << 8 | trigger
  std::uint32_t value = 0;
};

class MotorBoard {
 public:
  MotorBoard(int address, std::uint64_t nowMs);

  int Address() const { return m_address; }

  // Brings the motion model to `nowMs` (milliseconds of the simulator's clock).
  void AdvanceTo(std::uint64_t nowMs);

  // Carries out one command with its data words (as many as the command's shape says) and
  // returns the reply status; `reply` receives the reply words on success.
  std::uint8_t Execute(std::uint8_t axis, const wire::CommandShape& command,
                       std::span<const std::uint16_t> data, std::vector<std::uint16_t>& reply,
                       std::uint64_t nowMs);

  MotionAxis& Axis() { return m_axis; }
  const MotionAxis& Axis() const { return m_axis; }

  void SetDigitalInputs(std::uint16_t bits) { m_digitalInputs = bits; }
  std::uint16_t DigitalOutputs() const { return m_digitalOutputs; }
  void SetAnalog(int channel, std::uint16_t reading) { m_analog.at(channel) = reading; }
  void SetBattery(BatteryModel model, std::uint64_t nowMs);
  std::uint16_t AnalogReading(int channel, std::uint64_t nowMs) const;
  void SetSignalStatus(std::uint16_t status) { m_signalStatus = status; }
  std::uint16_t SignalStatus() const { return m_signalStatus; }
  void SetVersion(const wire::Version& version) { m_version = version; }
  std::uint16_t LimitSwitchMode() const { return m_limitSwitchMode; }
  const Breakpoint& BreakpointAt(int id) const { return m_breakpoints.at(id); }
  std::uint16_t AxisOutSource() const { return m_axisOutSource; }

 private:
  std::uint8_t ExecuteChecked(const wire::CommandShape& command,
                              std::span<const std::uint16_t> data,
                              std::vector<std::uint16_t>& reply, std::uint64_t nowMs);
  void PowerOn();

  const int m_address;
  std::uint64_t m_cyclesDone;
  MotionAxis m_axis;
  std::array<std::uint16_t, kAnalogChannels> m_analog{};
  BatteryModel m_battery = BatteryModel::Constant(12.6);
  std::uint64_t m_batterySetMs = 0;
  std::uint16_t m_digitalInputs = 0;
  std::uint16_t m_digitalOutputs = 0;
  std::uint16_t m_signalStatus;
  wire::Version m_version;
  std::uint8_t m_hostIoError = wire::kStatusOk;
  std::uint16_t m_limitSwitchMode = 0;
  std::array<Breakpoint, 2> m_breakpoints{};
  std::uint16_t m_axisOutSource = 0;
  std::uint16_t m_axisOutRegister = 0;
};

}  // namespace orvo::sim
