/*
 * Counts refused logins per address under one lock, and compares digests without stopping at the
 * first difference.
 */
#include "remote/login_backoff.h"

namespace orvo::remote {

bool DigestsEqual(std::string_view expected, std::string_view given) {
  if (expected.size() != given.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // A differing bit stays set in the OR, so the loop can run on to the end.
    difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
  }
  return difference == 0;
}

std::uint32_t CLoginBackoff::Refuse(in_addr_t address) {
  std::lock_guard lock(m_lock);
  // An address already counted needs no room, so it drops nobody.
  if (m_refusals.size() >= kMaxRememberedAddresses && !m_refusals.contains(address)) {
    m_refusals.erase(m_refusals.begin());
  }
  // operator[] starts a new address at 0, so its first refusal returns 1.
  return ++m_refusals[address];
}

void CLoginBackoff::Forget(in_addr_t address) {
  std::lock_guard lock(m_lock);
  m_refusals.erase(address);
}

std::uint32_t CLoginBackoff::Refusals(in_addr_t address) const {
  std::lock_guard lock(m_lock);
  const auto found = m_refusals.find(address);
  return found != m_refusals.end() ? found->second : 0;
}

}  // namespace orvo::remote
