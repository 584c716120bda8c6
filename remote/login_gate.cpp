/*
 * Keeps a table of peers waiting to log in and moves each from Silent to Ready when its login is
 * whole, then back to Silent when NextCheck hands it out. From there the owner reports Refused or
 * calls Forget. Admit makes room when the table is full, Expired clears out late peers, and one
 * token bucket shared by the peers limits how often NextCheck gives one out.
 */
#include "remote/login_gate.h"

#include <algorithm>

namespace orvo::remote {

CLoginGate::CLoginGate(LoginGateLimits limits, std::uint64_t nowMs)
    : m_limits(limits), m_tokensMilli(std::uint64_t{limits.guessBurst} * 1000), m_refilledMs(nowMs) {}

std::optional<CLoginGate::PeerId> CLoginGate::Admit(PeerId peer, std::uint64_t nowMs) {
  std::optional<PeerId> victim;
  if (m_peers.size() >= m_limits.maxPending) {
    victim = Victim();
    if (victim) m_peers.erase(*victim);
  }
  m_peers[peer] = Peer{Stage::Silent, nowMs, nowMs, 0};
  return victim;
}

std::optional<CLoginGate::PeerId> CLoginGate::Victim() const {
  std::optional<PeerId> refused, silent, ready;
  std::uint64_t silentSince = UINT64_MAX, readyOrder = 0;
  for (const auto& [id, peer] : m_peers) {
    switch (peer.stage) {
      case Stage::Refused:
        if (!refused) refused = id;  // the oldest: ids grow with each connection
        break;
      case Stage::Silent:
        if (peer.heardMs < silentSince) {
          silentSince = peer.heardMs;
          silent = id;
        }
        break;
      case Stage::Ready:
        // Among waiting logins the highest readyOrder goes, so a newcomer cannot push out one that
        // has waited longer.
        if (!ready || peer.readyOrder > readyOrder) {
          readyOrder = peer.readyOrder;
          ready = id;
        }
        break;
    }
  }
  if (refused) return refused;
  if (silent) return silent;
  return ready;
}

void CLoginGate::Heard(PeerId peer, std::uint64_t nowMs) {
  const auto found = m_peers.find(peer);
  if (found != m_peers.end()) found->second.heardMs = nowMs;
}

void CLoginGate::LoginComplete(PeerId peer, std::uint64_t nowMs) {
  const auto found = m_peers.find(peer);
  if (found == m_peers.end()) return;
  found->second.stage = Stage::Ready;
  found->second.heardMs = nowMs;
  found->second.readyOrder = ++m_readyCount;
}

void CLoginGate::Refused(PeerId peer) {
  const auto found = m_peers.find(peer);
  if (found != m_peers.end()) found->second.stage = Stage::Refused;
}

void CLoginGate::Forget(PeerId peer) { m_peers.erase(peer); }

// Elapsed milliseconds times checks per second gives thousandths of a check: at 4 a second, 250 ms
// add 1000, one check. The elapsed time is capped before multiplying to keep the product small
// after a long pause, and a clock that steps back adds nothing.
void CLoginGate::Refill(std::uint64_t nowMs) {
  const std::uint64_t full = std::uint64_t{m_limits.guessBurst} * 1000;
  const std::uint64_t elapsed = nowMs > m_refilledMs ? nowMs - m_refilledMs : 0;
  m_refilledMs = std::max(m_refilledMs, nowMs);
  m_tokensMilli = std::min(full, m_tokensMilli + std::min(elapsed, full) * m_limits.guessesPerSecond);
}

std::optional<CLoginGate::PeerId> CLoginGate::NextCheck(std::uint64_t nowMs) {
  Refill(nowMs);
  if (m_tokensMilli < 1000) return std::nullopt;
  std::optional<PeerId> next;
  std::uint64_t order = UINT64_MAX;
  for (const auto& [id, peer] : m_peers) {
    if (peer.stage == Stage::Ready && peer.readyOrder < order) {
      order = peer.readyOrder;
      next = id;
    }
  }
  // No token is taken when nobody is ready.
  if (!next) return std::nullopt;
  m_tokensMilli -= 1000;
  m_peers[*next].stage = Stage::Silent;  // checked; its owner says what follows
  return next;
}

std::vector<CLoginGate::PeerId> CLoginGate::Expired(std::uint64_t nowMs) {
  std::vector<PeerId> expired;
  for (auto it = m_peers.begin(); it != m_peers.end();) {
    // The deadline runs from admission, not from the last bytes, so Heard cannot extend it.
    if (it->second.stage != Stage::Refused && nowMs >= it->second.admittedMs + m_limits.loginDeadlineMs) {
      expired.push_back(it->first);
      it = m_peers.erase(it);
    } else {
      ++it;
    }
  }
  return expired;
}

}  // namespace orvo::remote
