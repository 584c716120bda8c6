/*
 * Keeps the injected faults in the order they were added and hands out the first that fits a
 * request, counting down its remaining hits.
 */
#include "sim/fault_plan.h"

namespace orvo::sim {

const char* FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::BadChecksum: return "bad checksum";
    case FaultKind::NoReply: return "no reply";
    case FaultKind::TruncatedReply: return "truncated reply";
    case FaultKind::ExtraBytes: return "extra bytes";
    case FaultKind::ErrorStatus: return "error status";
    case FaultKind::LateReply: return "late reply";
    case FaultKind::LateTail: return "late tail";
    case FaultKind::BoardAbsent: return "board absent";
  }
  return "?";
}

std::optional<Fault> FaultPlan::Take(int address, std::optional<std::uint8_t> opcode) {
  for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
    // An entry added with 0 times never matches and stays until Clear.
    if (it->address != address || it->times == 0) continue;
    if (it->opcode && it->opcode != opcode) continue;
    // Copied first, because the erase below would destroy the entry. Negative counts are not
    // decremented, so they last until cleared.
    const Fault taken = *it;
    if (it->times > 0 && --it->times == 0) m_faults.erase(it);
    return taken;
  }
  return std::nullopt;
}

}  // namespace orvo::sim
