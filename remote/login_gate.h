#pragma once
// Who may log in next, for a server that serves one logged-in peer at a time but lets several
// peers wait for their login meanwhile, so that nobody can keep the owner out by holding the
// one place: a peer that connects and stays silent, sends its login a byte at a time, or
// guesses passwords.
//
// - At most `maxPending` peers wait. When one more connects, one is dropped to make room: first
//   a refused peer still waiting for its answer, then the one that has been silent longest
//   without a whole login, and only then, among peers whose login waits for its check, the one
//   that came last.
// - Checks of a login (the guesses) share one budget across all peers and addresses: a burst,
//   then so many a second. Logins are checked in the order they were complete, so a right login
//   waits behind at most `maxPending - 1` others.
// - A peer is dropped when it has not logged in by its deadline.
//
// The gate keeps no sockets: its owner reports what happens to each peer (named by a number
// of its own) and carries out what the gate says. Time is in milliseconds of the owner's
// clock. One thread.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace orvo::remote {

struct LoginGateLimits {
  std::size_t maxPending = 8;
  std::uint64_t loginDeadlineMs = 10000;
  std::uint32_t guessBurst = 4;
  std::uint32_t guessesPerSecond = 4;
};

class CLoginGate {
 public:
  using PeerId = std::uint64_t;

  CLoginGate(LoginGateLimits limits, std::uint64_t nowMs);

  // A peer connected. The peer to drop to make room for it, if any (already forgotten here).
  std::optional<PeerId> Admit(PeerId peer, std::uint64_t nowMs);
  // Bytes of the peer arrived.
  void Heard(PeerId peer, std::uint64_t nowMs);
  // The peer's login is complete and waits for its check.
  void LoginComplete(PeerId peer, std::uint64_t nowMs);
  // The peer was refused; it waits for its answer and then leaves, and no longer counts
  // toward the deadline.
  void Refused(PeerId peer);
  void Forget(PeerId peer);

  // The next peer whose login may be checked now, within the budget (taking its share).
  std::optional<PeerId> NextCheck(std::uint64_t nowMs);
  // The peers past their login deadline (forgotten here).
  std::vector<PeerId> Expired(std::uint64_t nowMs);

  std::size_t Pending() const { return m_peers.size(); }

 private:
  enum class Stage { Silent, Ready, Refused };
  struct Peer {
    Stage stage = Stage::Silent;
    std::uint64_t admittedMs = 0;
    std::uint64_t heardMs = 0;
    std::uint64_t readyOrder = 0;  // Ready: the order in which logins were complete
  };
  std::optional<PeerId> Victim() const;
  void Refill(std::uint64_t nowMs);

  const LoginGateLimits m_limits;
  std::map<PeerId, Peer> m_peers;
  std::uint64_t m_readyCount = 0;
  std::uint64_t m_tokensMilli;  // checks left, in thousandths
  std::uint64_t m_refilledMs;
};

}  // namespace orvo::remote
