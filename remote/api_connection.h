#pragma once
// The text command interface's connection and server: a worker thread that owns one TCP
// socket, splits what the client sends into lines for the GUI thread and sends the GUI
// thread's reply lines back, each ended by "\r\n".
//
// Line discipline: a received block's text ends at its first NUL (the rest of the block is
// dropped); every newline completes a line, from which each backspace is removed together
// with the character before it and then every carriage return. A line longer than
// kMaxApiLineBytes is not kept: the rest of it up to the next newline is dropped and the GUI
// thread gets one "too long" entry in its place. Received lines are never logged (the login
// line holds the password).
//
// Turns: the GUI thread takes the received lines a few per turn of its event loop (TakeLines,
// see turn_budget.h), so that a client that pipelines its lines never keeps the window or its
// user waiting.
//
// Bounds: the thread stops reading while kMaxWaitingApiLines received lines wait for the GUI
// thread or more than kApiReadPauseBytes of replies wait to be sent (nothing is lost: the
// client's own sends wait); a client with more than kMaxUnsentApiBytes of unsent replies (the
// event stream it does not read) is disconnected.
//
// Login support for the GUI thread's dispatcher: a client not logged in within the login
// time-out is closed; Hold keeps the replies and the further lines back for a while (a refused
// password), optionally closing the connection after the held replies went out.
//
// Time comes from an injectable monotonic clock; tests set a virtual one and call Wake after
// moving it.
//
// Threads: the connection thread alone touches the socket; SendLine, GetLine, Hold and
// SetLoggedIn for the GUI thread (SendLine from any thread); Listen and Disconnect for the
// GUI thread.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/event.h"
#include "platform/gui_dispatcher.h"
#include "platform/unique_fd.h"
#include "platform/worker_thread.h"
#include "remote/turn_budget.h"

namespace orvo::remote {

inline constexpr std::size_t kMaxApiLineBytes = 16 * 1024;
inline constexpr std::size_t kMaxWaitingApiLines = 64;
inline constexpr std::size_t kApiLinesPerTurn = 4;
inline constexpr std::size_t kApiReadPauseBytes = 64 * 1024;
inline constexpr std::size_t kMaxUnsentApiBytes = 1024 * 1024;
inline constexpr std::chrono::milliseconds kApiLoginTimeout{60000};
// After a close that waits for the held replies, the client gets this long to read them.
inline constexpr std::chrono::milliseconds kApiCloseLinger{2000};

// The three messages a connection posts: client connected, line received, closed.
struct ApiMessages {
  platform::MessageKind connected;
  platform::MessageKind line;
  platform::MessageKind closed;
};

// Monotonic time in milliseconds.
using ApiClock = std::function<std::chrono::milliseconds()>;

// A received line, or the place of one that was too long (its text dropped).
struct ApiLine {
  std::string text;
  bool tooLong = false;
};

// Splits received blocks into lines by the line discipline above.
class ApiLineSplitter {
 public:
  // Adds one received block; the lines it completed are appended to `lines`.
  void AddBlock(std::string_view block, std::deque<ApiLine>& lines);
  void Clear();

 private:
  std::string m_partial;
  bool m_tooLong = false;
};

class CAPIConnection : public platform::CWorkerThread {
 public:
  enum State : int { kIdle = 0, kListening = 1, kClientConnected = 2 };

  // `clock` null: the steady clock.
  CAPIConnection(platform::GuiDispatcher& owner, ApiMessages messages, ApiClock clock = nullptr);
  ~CAPIConnection() override;

  // Queues the text and "\r\n" for sending; dropped when no client is connected.
  void SendLine(const std::string& text);
  // The oldest received line; false when there is none or the lines are held back.
  bool GetLine(ApiLine& line);
  // One turn of the GUI thread's line handler: `handle` gets up to kApiLinesPerTurn lines, one
  // at a time; another turn is asked for when more may wait. The number of lines handled.
  template <typename Handle>
  std::size_t TakeLines(Handle&& handle) {
    return m_lineTurns.TakeTurn([&] {
      ApiLine line;
      if (!GetLine(line)) return false;
      handle(line);
      return true;
    });
  }
  // Asks for a turn of the line handler (none is asked for twice), e.g. for lines that waited
  // while the current turn was busy.
  void RequestLineTurn() { m_lineTurns.Request(); }
  // Ends the connection thread and drops both queues and the partial line; state 0.
  void Disconnect();

  int State() const { return m_state.load(std::memory_order_acquire); }
  // The number that this run's messages carry as wParam.
  std::intptr_t RunNumber() const { return m_runNumber.load(std::memory_order_acquire); }
  // The client's IPv4 address (network order) while one is connected.
  in_addr_t PeerAddress() const { return m_peerAddress.load(); }

  // The client logged in (the login time-out no longer applies) or not.
  void SetLoggedIn(bool loggedIn);
  // Keeps replies and further lines back for `delay`; with `thenClose`, the connection then
  // sends what is queued and closes (the closed message follows).
  void Hold(std::chrono::milliseconds delay, bool thenClose);
  // Lets the connection thread look at the clock again (after a virtual clock moved).
  void Wake();

  std::size_t UnsentBytes() const;
  std::size_t WaitingLines() const;

 protected:
  // The connection loop on a connected socket; 1 when stopped, 0 when the client left or the
  // connection failed (then the closed message is posted). Sets the state to 0 at its end.
  unsigned RunConnection(platform::UniqueFd socket);
  void SetState(int state) { m_state.store(state, std::memory_order_release); }
  void BeginRun() { m_runNumber.fetch_add(1, std::memory_order_acq_rel); }
  void PostMessage(platform::MessageKind kind, std::intptr_t lParam = 0);
  const ApiMessages& Messages() const { return m_messages; }
  void SetPeerAddress(in_addr_t address) { m_peerAddress.store(address); }
  // Waits for the stop request or for `fd` to be readable; false when stopped.
  bool WaitReadable(int fd);
  std::chrono::milliseconds Now() const;

 private:
  enum class StepResult { Ok, Failed };
  StepResult SendStep();
  StepResult ReceiveStep();
  void ClearQueues();
  void Abort(const char* reason);

  platform::GuiDispatcher& m_owner;
  const ApiMessages m_messages;
  const ApiClock m_clock;
  std::atomic<int> m_state{kIdle};
  std::atomic<std::intptr_t> m_runNumber{0};
  std::atomic<in_addr_t> m_peerAddress{0};
  platform::UniqueFd m_stopFd;
  platform::UniqueFd m_wakeFd;
  int m_socket = -1;  // connection thread only, while the loop runs

  mutable std::mutex m_sendLock;
  std::deque<std::string> m_sendQueue;
  std::size_t m_headSent = 0;
  std::size_t m_unsentBytes = 0;
  bool m_writeBlocked = false;  // connection thread only

  mutable std::mutex m_receiveLock;
  std::deque<ApiLine> m_receiveQueue;
  ApiLineSplitter m_splitter;  // connection thread only

  std::atomic<bool> m_loggedIn{false};
  std::atomic<std::int64_t> m_loginDeadline{0};
  std::atomic<std::int64_t> m_holdUntil{0};
  std::atomic<bool> m_linesHeldBack{false};  // a turn found lines held back by Hold
  std::atomic<bool> m_closeAfterHold{false};
  std::atomic<bool> m_abort{false};
  std::mutex m_abortLock;
  std::string m_abortReason;
  TurnBudget m_lineTurns{kApiLinesPerTurn, [this] { PostMessage(m_messages.line); }};
};

// Listens on a port, serves one client at a time and listens again when it leaves.
class CAPIServer final : public CAPIConnection {
 public:
  CAPIServer(platform::GuiDispatcher& owner, ApiMessages messages, ApiClock clock = nullptr);
  ~CAPIServer() override;

  // Disconnects, stores the port (0: any free one, kept for later listens), state 1, starts
  // the server thread.
  void Listen(std::uint16_t port);
  // The port that is (or was last) bound; 0 before the first bind.
  std::uint16_t ListeningPort() const { return m_boundPort.load(); }
  // Waits until the server thread listens (or gave up); true when it listens. For tests.
  bool WaitListening(std::chrono::milliseconds timeout);

 protected:
  unsigned Run() override;

 private:
  std::uint16_t m_port = 0;
  std::atomic<std::uint16_t> m_boundPort{0};
  platform::Event m_listening{platform::Event::Mode::Manual, false};
};

}  // namespace orvo::remote
