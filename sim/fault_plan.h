#pragma once
// Faults to inject into the simulated line, per board and per command.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvo::sim {

enum class FaultKind {
  BadChecksum,     // the command is carried out; the reply's checksum byte is wrong
  NoReply,         // the command is carried out; the reply is lost
  TruncatedReply,  // the command is carried out; the last `value` bytes of the reply are lost
  ExtraBytes,      // the command is carried out; `value` stray bytes follow the reply
  ErrorStatus,     // the command is refused with status `value` (a status-only reply)
  LateReply,       // the command is carried out; the reply leaves `value` ms late
  LateTail,        // the command is carried out; the reply's checksum is wrong and `value` zero
                   // bytes (4 when 0) follow it on their own, kLateTailDelay later or as soon
                   // as the next request arrives, whichever comes first
  BoardAbsent,     // the board neither carries the command out nor answers
};

inline constexpr std::chrono::milliseconds kLateTailDelay{2};

const char* FaultKindName(FaultKind kind);

struct Fault {
  FaultKind kind = FaultKind::NoReply;
  int address = 0;
  std::optional<std::uint8_t> opcode;  // any command when empty
  int times = 1;                       // how many requests it hits; negative: until cleared
  int value = 0;                       // see FaultKind; 0 takes 1 byte, 2 bytes, status 2, 0 ms
};

class FaultPlan {
 public:
  void Add(const Fault& fault) { m_faults.push_back(fault); }
  void Clear() { m_faults.clear(); }
  // The first fault that matches the request (and counts it), or nullopt.
  std::optional<Fault> Take(int address, std::optional<std::uint8_t> opcode);

 private:
  std::vector<Fault> m_faults;
};

}  // namespace orvo::sim
