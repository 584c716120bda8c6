#pragma once
// The motor-board simulator: several boards on one line (BoardBus) served on a pseudo-terminal
// by a thread of its own, optionally taking as long as the real line would at the baud rate the
// driver set. For in-process tests, and behind the program orvo-motorsim.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/unique_fd.h"
#include "sim/board_bus.h"
#include "sim/pseudo_terminal.h"

namespace orvo::sim {

struct SimulatorOptions {
  std::vector<int> boardAddresses{0, 1};
  // Each reply leaves when the request and the reply would have passed the real line.
  bool emulateWireTime = false;
  // The boards' model time; null: the system's monotonic clock (real time).
  const platform::MonotonicClock* clock = nullptr;
};

class MotorBoardSimulator {
 public:
  // Opens the pseudo-terminal and starts serving it. Null, with the reason in `error`, when the
  // system gives no pseudo-terminal or thread.
  static std::unique_ptr<MotorBoardSimulator> Start(const SimulatorOptions& options,
                                                    std::string* error = nullptr);
  // Stops serving, joins the thread and closes the pseudo-terminal.
  ~MotorBoardSimulator();
  MotorBoardSimulator(const MotorBoardSimulator&) = delete;
  MotorBoardSimulator& operator=(const MotorBoardSimulator&) = delete;

  // The device path for the driver (for example /dev/pts/3).
  const std::string& PortPath() const { return m_terminal->Path(); }

  BoardBus& Bus() { return m_bus; }
  // The line settings as the driver left them.
  std::optional<LineView> Line() const { return m_terminal->ReadLine(); }

  void SetWireTimeEmulation(bool on) { m_emulateWireTime = on; }

  // Replies written to the line so far; waits (up to `timeout`) for at least `count`.
  std::uint64_t RepliesSent() const;
  bool WaitForReplies(std::uint64_t count, std::chrono::milliseconds timeout) const;

 private:
  MotorBoardSimulator(std::unique_ptr<PseudoTerminal> terminal, const SimulatorOptions& options);
  void Serve();
  // Sends one reply; false when the simulator is stopping or the line failed.
  bool SendReply(const BusReply& reply, std::size_t requestBytes,
                 std::chrono::steady_clock::time_point requestArrived);
  // Sleeps until `deadline` or until stopped; false when stopped.
  bool Wait(std::chrono::steady_clock::time_point deadline) const;
  // Sleeps until `deadline` or until a request waits on the line; false when stopped.
  bool WaitForRequest(std::chrono::steady_clock::time_point deadline) const;
  // Writes all of `bytes` to the line; false when stopped or the line failed.
  bool WriteAll(std::span<const std::uint8_t> bytes);

  std::unique_ptr<PseudoTerminal> m_terminal;
  BoardBus m_bus;
  std::atomic<bool> m_emulateWireTime;
  platform::UniqueFd m_stopEvent;
  mutable std::mutex m_repliesLock;
  mutable std::condition_variable m_repliesChanged;
  std::uint64_t m_repliesSent = 0;
  std::thread m_thread;
};

}  // namespace orvo::sim
