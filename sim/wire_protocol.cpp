#include "sim/wire_protocol.h"

namespace orvo::sim::wire {
namespace {

constexpr CommandShape kCommands[] = {
    {kSetVelocity, "SetVelocity", 2, 0},
    {kUpdate, "Update", 0, 0},
    {kGetCommandedPosition, "GetCommandedPosition", 0, 2},
    {kGetCommandedVelocity, "GetCommandedVelocity", 0, 2},
    {kReset, "Reset", 0, 0},
    {kSetMotorCommand, "SetMotorCommand", 1, 0},
    {kSetLimitSwitchMode, "SetLimitSwitchMode", 1, 0},
    {kWriteIO, "WriteIO", 2, 0},
    {kReadIO, "ReadIO", 1, 1},
    {kGetVersion, "GetVersion", 0, 2},
    {kSetAcceleration, "SetAcceleration", 2, 0},
    {kSetDeceleration, "SetDeceleration", 2, 0},
    {kSetProfileMode, "SetProfileMode", 1, 0},
    {kGetSignalStatus, "GetSignalStatus", 0, 1},
    {kGetHostIOError, "GetHostIOError", 0, 1},
    {kSetBreakpoint, "SetBreakpoint", 2, 0},
    {kSetBreakpointValue, "SetBreakpointValue", 3, 0},
    {kSetAxisOutSource, "SetAxisOutSource", 2, 0},
    {kReadAnalog, "ReadAnalog", 1, 1},
};

}  // namespace

const CommandShape* FindCommand(std::uint8_t opcode) {
  for (const auto& command : kCommands) {
    if (command.opcode == opcode) return &command;
  }
  return nullptr;
}

std::uint8_t SumOfBytes(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (const std::uint8_t byte : bytes) sum += byte;
  return static_cast<std::uint8_t>(sum);
}

}  // namespace orvo::sim::wire
