/*
 * Serves a line-based text protocol to one TCP client at a time from a worker thread.
 * CAPIServer::Run binds a port, accepts a client, closes the listener and hands the socket to
 * RunConnection, whose poll loop lasts until a stop, an error, a time limit or the client ends it.
 * Input passes from ReceiveStep through ApiLineSplitter into the receive queue, where GetLine
 * picks it up; replies pass from SendLine through the send queue to SendStep. Another thread that
 * changes a queue or flag the loop must notice calls Wake afterwards, because the loop may be
 * asleep in poll.
 */
#include "remote/api_connection.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/app_log.h"
#include "remote/socket_support.h"

namespace orvo::remote {

namespace {

constexpr char kBackspace = 8;
constexpr std::size_t kReceiveBlock = 1024;
// A frozen virtual clock still lets the thread look again this often.
constexpr std::int64_t kLongestWaitMs = 1000;

std::chrono::milliseconds SteadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// The line with each backspace and the character before it removed, then every carriage return.
std::string DisciplinedLine(const std::string& raw) {
  std::string line;
  line.reserve(raw.size());
  for (char c : raw) {
    if (c == kBackspace) {
      if (!line.empty()) line.pop_back();
    } else {
      line.push_back(c);
    }
  }
  // Runs after the backspaces because a backspace may erase a carriage return: "ab\r\bc" becomes
  // "abc", while dropping the returns first would give "ac".
  std::erase(line, '\r');
  return line;
}

}  // namespace

void ApiLineSplitter::AddBlock(std::string_view block, std::deque<ApiLine>& lines) {
  // The block's text ends at its first NUL.
  const std::size_t nul = block.find('\0');
  // Newlines after the NUL are lost too, yet the text before it stays in m_partial: "ab\0c\n"
  // followed by a block "d\n" yields the single line "abd".
  if (nul != std::string_view::npos) block = block.substr(0, nul);
  for (char c : block) {
    if (c == '\n') {
      ApiLine line;
      line.tooLong = m_tooLong;
      // Editing waits for the complete line, since a backspace can arrive in a later block than
      // the character it removes.
      if (!m_tooLong) line.text = DisciplinedLine(m_partial);
      lines.push_back(std::move(line));
      m_partial.clear();
      m_tooLong = false;
    } else if (!m_tooLong) {
      // Counts raw bytes, including backspaces and carriage returns: 16384 fit, and one more
      // before the newline marks the line too long. The swap releases the buffer, which clear()
      // need not do.
      if (m_partial.size() >= kMaxApiLineBytes) {
        m_tooLong = true;
        std::string().swap(m_partial);
      } else {
        m_partial.push_back(c);
      }
    }
  }
}

void ApiLineSplitter::Clear() {
  m_partial.clear();
  m_tooLong = false;
}

CAPIConnection::CAPIConnection(platform::GuiDispatcher& owner, ApiMessages messages, ApiClock clock)
    : m_owner(owner),
      m_messages(messages),
      m_clock(clock ? std::move(clock) : ApiClock(SteadyNow)),
      m_stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CAPIConnection::~CAPIConnection() { Disconnect(); }

std::chrono::milliseconds CAPIConnection::Now() const { return m_clock(); }

void CAPIConnection::SendLine(const std::string& text) {
  bool overflow = false;
  {
    std::lock_guard lock(m_sendLock);
    // Checked under the send lock to pair with the end of RunConnection, which goes idle and then
    // clears the queue under the same lock: a reply is either queued before that clearing or
    // dropped here.
    if (State() != kClientConnected) return;
    const std::size_t size = text.size() + 2;
    if (m_unsentBytes + size > kMaxUnsentApiBytes) {
      overflow = true;
    } else {
      m_sendQueue.push_back(text + "\r\n");
      m_unsentBytes += size;
    }
  }
  if (overflow) {
    Abort("The API client stopped reading its replies; API connection closed");
    return;
  }
  Wake();
}

bool CAPIConnection::GetLine(ApiLine& line) {
  if (m_closeAfterHold.load() || m_holdUntil.load() > Now().count()) {
    m_linesHeldBack.store(true);  // a turn is asked for once the hold is over
    return false;
  }
  bool resume = false;
  {
    std::lock_guard lock(m_receiveLock);
    if (m_receiveQueue.empty()) return false;
    // Taking a line from a full queue may let the loop read again, but a loop that left the socket
    // out of its poll set won't notice by itself, hence the Wake below.
    resume = m_receiveQueue.size() >= kMaxWaitingApiLines;
    line = std::move(m_receiveQueue.front());
    m_receiveQueue.pop_front();
  }
  if (resume) Wake();
  return true;
}

void CAPIConnection::Disconnect() {
  if (HasThread()) {
    // Signalled before Stop because the thread may be sleeping in poll without a time limit.
    SignalEventFd(m_stopFd.Get());
    platform::CWorkerThread::Stop();
  }
  // A signal left over from this run would end the next one at its first poll.
  DrainEventFd(m_stopFd.Get());
  DrainEventFd(m_wakeFd.Get());
  ClearQueues();
  m_lineTurns.Reset();  // its message, if one is pending, is of the run that ended
  // Needed even after the thread has ended: one stopped while waiting for a client leaves the
  // state at kListening.
  SetState(kIdle);
}

void CAPIConnection::SetLoggedIn(bool loggedIn) {
  m_loggedIn.store(loggedIn);
  Wake();
}

void CAPIConnection::Hold(std::chrono::milliseconds delay, bool thenClose) {
  m_holdUntil.store((Now() + delay).count());
  if (thenClose) m_closeAfterHold.store(true);
  Wake();
}

void CAPIConnection::Wake() { SignalEventFd(m_wakeFd.Get()); }

std::size_t CAPIConnection::UnsentBytes() const {
  std::lock_guard lock(m_sendLock);
  return m_unsentBytes;
}

std::size_t CAPIConnection::WaitingLines() const {
  std::lock_guard lock(m_receiveLock);
  return m_receiveQueue.size();
}

void CAPIConnection::ClearQueues() {
  {
    std::lock_guard lock(m_sendLock);
    m_sendQueue.clear();
    m_headSent = 0;
    m_unsentBytes = 0;
  }
  {
    std::lock_guard lock(m_receiveLock);
    m_receiveQueue.clear();
  }
  m_splitter.Clear();
}

void CAPIConnection::PostMessage(platform::MessageKind kind, std::intptr_t lParam) {
  m_owner.Post(platform::GuiMessage(kind, RunNumber(), lParam));
}

void CAPIConnection::Abort(const char* reason) {
  {
    std::lock_guard lock(m_abortLock);
    // The first reason wins; it is written before the flag is set, so the loop never sees the flag
    // without its text.
    if (m_abort.load()) return;
    m_abortReason = reason;
    m_abort.store(true);
  }
  Wake();
}

bool CAPIConnection::WaitReadable(int fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopFd.Get(), POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // A stop request wins even when fd is readable at the same moment.
    return ready > 0 && fds[1].revents == 0;
  }
}

unsigned CAPIConnection::RunConnection(platform::UniqueFd socket) {
  m_socket = socket.Get();
  m_writeBlocked = false;
  m_splitter.Clear();
  m_abort.store(false);
  m_closeAfterHold.store(false);
  m_holdUntil.store(0);
  m_linesHeldBack.store(false);
  m_loggedIn.store(false);
  m_loginDeadline.store((Now() + kApiLoginTimeout).count());

  unsigned result = 0;
  bool closing = false;  // the socket is shut down for writing; waiting for the client to leave
  std::int64_t lingerUntil = 0;
  for (;;) {
    const std::int64_t now = Now().count();
    const std::int64_t holdUntil = m_holdUntil.load();
    const bool held = holdUntil > now;
    // Lines a turn found held back may be taken now.
    if (!held && !m_closeAfterHold.load() && m_linesHeldBack.exchange(false)) m_lineTurns.Request();
    if (!m_loggedIn.load() && !closing && now >= m_loginDeadline.load()) {
      app::LogPrintf("The API client did not log in in time; API connection closed");
      break;
    }
    if (closing && now >= lingerUntil) break;
    if (!held && SendStep() == StepResult::Failed) break;
    // Closing waits until the held replies are handed to the kernel. Only the write side is shut
    // down, because closing a TCP socket with unread input can reset the connection and destroy
    // replies the client has not read yet.
    if (!held && !closing && m_closeAfterHold.load() && UnsentBytes() == 0) {
      ::shutdown(m_socket, SHUT_WR);
      closing = true;
      lingerUntil = now + kApiCloseLinger.count();
    }

    std::int64_t next = INT64_MAX;
    if (held) next = std::min(next, holdUntil);
    if (!m_loggedIn.load() && !closing) next = std::min(next, m_loginDeadline.load());
    if (closing) next = std::min(next, lingerUntil);
    // Sleeps until the nearest deadline, at most a second at a time: a hold ending in 2500 ms
    // gives waits of 1000, 1000 and 500. With no deadline pending the wait is unlimited.
    const int timeout =
        next == INT64_MAX ? -1 : static_cast<int>(std::clamp<std::int64_t>(next - now, 0, kLongestWaitMs));

    // While closing, input is discarded, so the queue limits no longer matter.
    const bool readAllowed =
        closing || (WaitingLines() < kMaxWaitingApiLines && UnsentBytes() < kApiReadPauseBytes);
    const bool wantWrite = m_writeBlocked && !held;
    // poll ignores a negative descriptor. The socket is left out when neither direction is wanted,
    // since a hang-up is reported even with no events requested and would make the loop spin.
    pollfd fds[3] = {{m_stopFd.Get(), POLLIN, 0},
                     {m_wakeFd.Get(), POLLIN, 0},
                     {readAllowed || wantWrite ? m_socket : -1,
                      static_cast<short>((readAllowed ? POLLIN : 0) | (wantWrite ? POLLOUT : 0)), 0}};
    if (::poll(fds, 3, timeout) < 0) {
      if (errno == EINTR) continue;
      app::LogPrintf("API connection failed: poll: %s", std::strerror(errno));
      break;
    }
    if (fds[0].revents != 0) {
      result = 1;
      break;
    }
    // Drained before the next pass reads the flags and queues, so a Wake arriving later still ends
    // the next poll.
    if (fds[1].revents != 0) DrainEventFd(m_wakeFd.Get());
    if (m_abort.load()) {
      std::lock_guard lock(m_abortLock);
      app::LogPrintf("%s", m_abortReason.c_str());
      break;
    }
    if (readAllowed && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      if (closing) {
        char discard[kReceiveBlock];
        const ssize_t got = ::recv(m_socket, discard, sizeof discard, 0);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) break;
      } else if (ReceiveStep() == StepResult::Failed) {
        break;
      }
    }
  }

  // Idle first: a reply the GUI thread sends from now on is dropped, not left for the next client.
  SetState(kIdle);
  ClearQueues();
  m_socket = -1;
  socket.Close();
  m_loggedIn.store(false);
  // A stopped run posts nothing; its result of 1 also makes Run return instead of listening again.
  if (result == 0) PostMessage(m_messages.closed, 0);
  return result;
}

CAPIConnection::StepResult CAPIConnection::SendStep() {
  std::unique_lock lock(m_sendLock);
  m_writeBlocked = false;
  while (!m_sendQueue.empty()) {
    // A line is only ever removed here, so the head stays valid while the lock is released.
    const std::string* head = &m_sendQueue.front();
    // Appending to a deque leaves references to its elements valid, so SendLine can queue more
    // while send runs unlocked.
    std::size_t offset = m_headSent;
    lock.unlock();
    while (offset < head->size()) {
      const ssize_t sent = ::send(m_socket, head->data() + offset, head->size() - offset, MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        lock.lock();
        // Remembers a partial send: if 4 bytes of a 10-byte line went out, the next call resumes
        // at offset 4. m_unsentBytes still counts all 10 until the line is finished.
        m_headSent = offset;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          m_writeBlocked = true;
          return StepResult::Ok;
        }
        app::LogPrintf("API connection failed: send: %s", std::strerror(errno));
        return StepResult::Failed;
      }
      offset += static_cast<std::size_t>(sent);
    }
    lock.lock();
    m_headSent = 0;
    m_unsentBytes -= head->size();
    m_sendQueue.pop_front();
  }
  return StepResult::Ok;
}

CAPIConnection::StepResult CAPIConnection::ReceiveStep() {
  for (;;) {
    // Tested before each block, so the line limit can be overshot by one block's lines: 63 waiting
    // plus 1024 bare newlines makes 1087. Unread bytes stay in the kernel and slow the client
    // down.
    if (WaitingLines() >= kMaxWaitingApiLines || UnsentBytes() >= kApiReadPauseBytes) return StepResult::Ok;
    char block[kReceiveBlock];
    const ssize_t got = ::recv(m_socket, block, sizeof block, 0);
    if (got == 0) return StepResult::Failed;  // the client closed
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return StepResult::Ok;
      app::LogPrintf("API connection failed: recv: %s", std::strerror(errno));
      return StepResult::Failed;
    }
    std::deque<ApiLine> lines;
    m_splitter.AddBlock(std::string_view(block, static_cast<std::size_t>(got)), lines);
    if (lines.empty()) continue;
    {
      std::lock_guard lock(m_receiveLock);
      for (ApiLine& line : lines) m_receiveQueue.push_back(std::move(line));
    }
    // Requested after the lines are queued, so the turn finds them.
    m_lineTurns.Request();
  }
}

// --- Server ----------------------------------------------------------------------------------

CAPIServer::CAPIServer(platform::GuiDispatcher& owner, ApiMessages messages, ApiClock clock)
    : CAPIConnection(owner, messages, std::move(clock)) {}

// Stops the thread while this class's members and its Run still exist; the base destructor would
// be too late.
CAPIServer::~CAPIServer() { Disconnect(); }

void CAPIServer::Listen(std::uint16_t port) {
  // With the old thread gone, m_port can be written without a lock. Clearing m_boundPort makes Run
  // use the new port first; later passes reuse the bound number, so port 0 is resolved once per
  // Listen.
  Disconnect();
  m_port = port;
  m_boundPort.store(0);
  m_listening.Reset();
  SetState(kListening);
  BeginRun();
  Start();
}

bool CAPIServer::WaitListening(std::chrono::milliseconds timeout) {
  return m_listening.WaitFor(timeout) && m_boundPort.load() != 0 && !HasEnded();
}

unsigned CAPIServer::Run() {
  for (;;) {
    // A new listening socket each time: nothing listens while a client is served.
    const std::uint16_t port = m_boundPort.load() != 0 ? m_boundPort.load() : m_port;
    std::uint16_t bound = 0;
    platform::UniqueFd listener = ListenOnAllAddresses(port, bound);
    if (!listener) {
      app::LogPrintf("API server socket failed on port %d: %s", port, std::strerror(errno));
      SetState(kIdle);
      // The 1 tells a failed listen from a departed client, which posts 0. Setting the event
      // releases a caller blocked in WaitListening.
      PostMessage(Messages().closed, 1);
      m_listening.Set();
      return 0;
    }
    m_boundPort.store(bound);
    app::LogPrintf("Listening for incoming API requests on port %d", bound);
    m_listening.Set();

    sockaddr_in peer{};
    platform::UniqueFd client = AcceptNext(listener.Get(), [&] { return WaitReadable(listener.Get()); }, peer);
    if (!client) return 1;  // stopped
    app::LogPrintf("Incoming API connection request from client at address %s", DottedAddress(peer).c_str());
    listener.Close();
    m_listening.Reset();

    SetPeerAddress(peer.sin_addr.s_addr);
    // Set before the message is posted, so a reply sent while handling it is queued, not dropped.
    SetState(kClientConnected);
    PostMessage(Messages().connected);
    if (RunConnection(std::move(client)) == 1) return 1;
    SetState(kListening);
    app::LogPrintf("API client terminated connection");
  }
}

}  // namespace orvo::remote
