#pragma once
// Test set-up shared by the driver's and the hardware layer's tests: the motor-board simulator
// on a pseudo-terminal as the only serial port of the process (ORVO_SERIAL_PORTS), its boards on
// a virtual clock, and the test running in a fresh folder, where the hardware log is written.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/tests/temp_dir.h"
#include "sim/motor_board_simulator.h"

namespace orvo::drivers::testing {

class SimulatedBoards {
 public:
  explicit SimulatedBoards(std::vector<int> addresses = {0, 1});
  // Closes the serial port, forgets the port list and switches the hardware log off.
  ~SimulatedBoards();
  SimulatedBoards(const SimulatedBoards&) = delete;
  SimulatedBoards& operator=(const SimulatedBoards&) = delete;

  bool Started() const { return m_simulator != nullptr; }
  sim::MotorBoardSimulator& Simulator() { return *m_simulator; }
  sim::BoardBus& Bus() { return m_simulator->Bus(); }
  platform::VirtualClock& Clock() { return m_clock; }
  const platform::testing::TempDir& Folder() const { return m_folder; }

  // The simulator's command log as "address:Name" entries, for one board or (-1) all.
  std::vector<std::string> Commands(int address = -1) const;
  // The hardware log's lines without their time stamps.
  std::vector<std::string> HardwareLogLines() const;
  // Writes config.txt in the folder and returns its path.
  std::string WriteConfig(const std::string& text) const;

 private:
  platform::testing::TempDir m_folder;
  platform::testing::ScopedWorkingDir m_inFolder{m_folder.Path()};
  platform::VirtualClock m_clock{1000};
  std::unique_ptr<sim::MotorBoardSimulator> m_simulator;
};

// The name of the simulator's command with this opcode ("?" for none).
std::string CommandName(std::uint8_t opcode);

// The processor's register for a wheel velocity [cm/s] or acceleration [cm/s^2] with `factor`
// counts/cm, worked out here from the units (counts per 150 us servo cycle, 16.16 fixed point)
// rather than taken from the driver.
std::int32_t VelocityRegister(double cmPerSecond, double factor);
std::uint32_t AccelerationRegister(double cmPerSecond2, double factor);
// A 32-bit value as the two words that carry it, high word first.
std::vector<std::uint16_t> Split(std::uint32_t value);

}  // namespace orvo::drivers::testing
