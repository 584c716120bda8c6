#pragma once
// Work a connection thread queues for the GUI thread, taken a bounded number of items per turn
// of the GUI thread's event loop, so that the window and its user always come first: input,
// painting and the other messages queued meanwhile are handled between two turns.
//
// The producer asks for a turn after it has queued something (Request); at most one turn
// message is pending at a time. The GUI thread's handler of that message runs the turn
// (TakeTurn): it takes up to `perTurn` items and, when it used them all, asks for the next
// turn at the end of the message queue.
//
// Request: any thread. TakeTurn and Reset: GUI thread (Reset once the producer has stopped).

#include <atomic>
#include <cstddef>
#include <functional>

namespace orvo::remote {

class TurnBudget {
 public:
  // `postTurn` posts the turn message to the GUI thread.
  TurnBudget(std::size_t perTurn, std::function<void()> postTurn)
      : m_perTurn(perTurn), m_postTurn(std::move(postTurn)) {}

  void Request() {
    if (!m_pending.exchange(true)) m_postTurn();
  }

  // `take` handles one item; false when there was none. The number of items handled.
  template <typename Take>
  std::size_t TakeTurn(Take&& take) {
    // Items queued from now on ask for a turn of their own (a turn may run a modal loop).
    m_pending.store(false);
    std::size_t taken = 0;
    while (taken < m_perTurn) {
      if (!take()) return taken;
      ++taken;
    }
    Request();  // more may wait: after what is queued now
    return taken;
  }

  // Forgets a pending turn (its message belongs to a run that ended).
  void Reset() { m_pending.store(false); }

 private:
  const std::size_t m_perTurn;
  const std::function<void()> m_postTurn;
  std::atomic<bool> m_pending{false};
};

}  // namespace orvo::remote
