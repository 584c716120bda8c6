/*
 * Turns the simulator's raw command log into facts the tests can check: switch-offs, step reads
 * and last values sent. Except for the count of step reads, each query first narrows the log to
 * one board's commands without reads, then looks at opcodes and data words. The functions keep no
 * state, so a test picks its time span by clearing the log beforehand.
 */
#include "app/control/tests/motor_commands.h"

#include "sim/wire_protocol.h"

namespace orvo::app::testing {
namespace {

// An opcode not listed here counts as a write and so breaks up a switch-off sequence.
bool IsRead(std::uint8_t opcode) {
  switch (opcode) {
    case sim::wire::kGetCommandedPosition:
    case sim::wire::kGetCommandedVelocity:
    case sim::wire::kGetVersion:
    case sim::wire::kGetSignalStatus:
    case sim::wire::kGetHostIOError:
    case sim::wire::kReadIO:
    case sim::wire::kReadAnalog:
      return true;
    default:
      return false;
  }
}

// The board's commands in order, leaving out the reads.
std::vector<const sim::LoggedCommand*> Writes(const std::vector<sim::LoggedCommand>& log, int address) {
  // The pointers refer into the caller's log and hold only while it is unchanged.
  std::vector<const sim::LoggedCommand*> writes;
  for (const sim::LoggedCommand& entry : log) {
    if (entry.address == address && !IsRead(entry.opcode)) writes.push_back(&entry);
  }
  return writes;
}

// The high word comes first: 0xFFFF, 0xFFF6 gives 0xFFFFFFF6, which is -10.
std::int32_t Velocity(const sim::LoggedCommand& entry) {
  if (entry.data.size() < 2) return 0;
  return static_cast<std::int32_t>((std::uint32_t{entry.data[0]} << 16) | entry.data[1]);
}

}  // namespace

int MotorsOffCount(const std::vector<sim::LoggedCommand>& log, int address) {
  const std::vector<const sim::LoggedCommand*> writes = Writes(log, address);
  int count = 0;
  // Written as i + 2 < size because size() - 2 would wrap around for fewer than two writes.
  for (std::size_t i = 0; i + 2 < writes.size(); ++i) {
    const bool zeroVelocity = writes[i]->opcode == sim::wire::kSetVelocity && Velocity(*writes[i]) == 0;
    const bool zeroCommand = writes[i + 1]->opcode == sim::wire::kSetMotorCommand &&
                             writes[i + 1]->data.size() == 1 && writes[i + 1]->data[0] == 0;
    if (zeroVelocity && zeroCommand && writes[i + 2]->opcode == sim::wire::kUpdate) ++count;
  }
  return count;
}

// Counts reads of all boards together, not steps.
long StepReads(const std::vector<sim::LoggedCommand>& log) {
  long reads = 0;
  for (const sim::LoggedCommand& entry : log) reads += entry.opcode == sim::wire::kGetCommandedPosition;
  return reads;
}

std::int32_t LastVelocity(const std::vector<sim::LoggedCommand>& log, int address) {
  std::int32_t velocity = 0;
  for (const sim::LoggedCommand* entry : Writes(log, address)) {
    if (entry->opcode == sim::wire::kSetVelocity) velocity = Velocity(*entry);
  }
  return velocity;
}

std::int16_t LastMotorCommand(const std::vector<sim::LoggedCommand>& log, int address) {
  std::int16_t command = 0;
  for (const sim::LoggedCommand* entry : Writes(log, address)) {
    if (entry->opcode == sim::wire::kSetMotorCommand && !entry->data.empty()) {
      // The word is taken as signed, so 0xFFFF becomes -1.
      command = static_cast<std::int16_t>(entry->data[0]);
    }
  }
  return command;
}

}  // namespace orvo::app::testing
