/*
 * Sets up simulated boards for a test and reads back what they saw. The constructor starts the
 * simulator and then publishes its port, so a driver opened afterwards finds it; if the start
 * fails, no port is published and Started gives false. The register functions give tests expected
 * values to compare with the logged commands.
 */
#include "robot/drivers/tests/simulated_boards.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "robot/drivers/ftdi_ports.h"
#include "robot/drivers/serial_port.h"
#include "robot/hardware_log.h"
#include "sim/wire_protocol.h"

namespace orvo::drivers::testing {
namespace {

// Length of the hardware log's time stamp "MM/DD/YY hh:mm:ss.mmm:  ".
constexpr std::size_t kStampLength = 24;

}  // namespace

std::string CommandName(std::uint8_t opcode) {
  const sim::wire::CommandShape* shape = sim::wire::FindCommand(opcode);
  return shape != nullptr ? shape->name : "?";
}

// trunc drops the fraction toward zero, so opposite factors give opposite values. 20 cm/s at 1711
// counts/cm is 5.133 counts a cycle, or 336396 in 16.16.
std::int32_t VelocityRegister(double cmPerSecond, double factor) {
  return static_cast<std::int32_t>(std::trunc(cmPerSecond * factor * 0.00015 * 65536.0));
}

// The factor's sign is dropped, as the register is unsigned: 70 cm/s^2 at 1711 counts/cm gives
// 176.
std::uint32_t AccelerationRegister(double cmPerSecond2, double factor) {
  return static_cast<std::uint32_t>(
      std::trunc(cmPerSecond2 * std::fabs(factor) * 0.00015 * 0.00015 * 65536.0));
}

std::vector<std::uint16_t> Split(std::uint32_t value) {
  return {static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value & 0xFFFF)};
}

SimulatedBoards::SimulatedBoards(std::vector<int> addresses) {
  sim::SimulatorOptions options;
  options.boardAddresses = std::move(addresses);
  options.clock = &m_clock;
  m_simulator = sim::MotorBoardSimulator::Start(options);
  if (m_simulator) ::setenv(kSerialPortsVariable, m_simulator->PortPath().c_str(), 1);
}

// The body runs before the members are destroyed, so the port closes while the simulator still
// exists.
SimulatedBoards::~SimulatedBoards() {
  robot::HwLogEnable(false);
  ClosePort();
  ::unsetenv(kSerialPortsVariable);
}

std::vector<std::string> SimulatedBoards::Commands(int address) const {
  std::vector<std::string> commands;
  for (const sim::LoggedCommand& entry : m_simulator->Bus().CommandLog()) {
    if (address >= 0 && entry.address != address) continue;
    commands.push_back(std::to_string(entry.address) + ":" + CommandName(entry.opcode));
  }
  return commands;
}

std::vector<std::string> SimulatedBoards::HardwareLogLines() const {
  std::istringstream log(platform::testing::ReadFileText(m_folder.File("hwlog.txt")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) {
    // A line shorter than the stamp is kept whole; substr would throw on it.
    lines.push_back(line.size() >= kStampLength ? line.substr(kStampLength) : line);
  }
  return lines;
}

std::string SimulatedBoards::WriteConfig(const std::string& text) const {
  const std::string path = m_folder.File("config.txt");
  platform::testing::WriteFileText(path, text);
  return path;
}

}  // namespace orvo::drivers::testing
