/*
 * Runs one socket link on a worker thread: RunConnection polls the stop event, the send event and
 * the socket, and calls SendStep and ReceiveStep as they become ready. Other threads queue packets
 * or set flags and then signal m_sendFd, so the socket itself is used by the worker alone.
 * Received packets go through OnPacket and, if kept, into m_receiveQueue, with a message that
 * tells the owner to take them by PopReceived. m_sendLock ties the send queue to the state and the
 * link number, while the ticker drives the idle timers and the silence limit.
 */
#include "remote/remote_connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/app_log.h"
#include "platform/little_endian.h"
#include "remote/remote_file_packet.h"
#include "remote/socket_support.h"

namespace orvo::remote {

// Both events are non-blocking because Stop drains them even when nothing has signalled them.
// Without a timer from the caller, the connection ticks on its own m_systemTimer.
CRemoteConnection::CRemoteConnection(platform::GuiDispatcher& owner, RemoteMessages messages, RemoteTickTimer* timer)
    : m_owner(owner),
      m_messages(messages),
      m_stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_sendFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_timer(timer ? *timer : m_systemTimer),
      m_ticker(m_timer) {}

// The overrides of a derived class are gone by now, so such a class has to stop the thread in its
// own destructor, as CRemoteClient does.
CRemoteConnection::~CRemoteConnection() { Stop(); }

bool CRemoteConnection::Send(std::uint32_t type, std::span<const std::uint8_t> data) {
  return QueueOnLink(0, type, data);
}

bool CRemoteConnection::SendPacket(std::uint32_t type, std::span<const std::uint8_t> data) {
  return QueueOnLink(0, type, data);
}

// The request carries the number of the link it came on, so an answer that is ready only after a
// reconnect is refused instead of going to the new peer.
bool CRemoteConnection::Reply(const CRemotePacket& request, std::uint32_t type, std::span<const std::uint8_t> data) {
  return QueueOnLink(request.Link(), type, data);
}

void CRemoteConnection::SendLoginPacket(std::uint32_t type, std::span<const std::uint8_t> data) {
  Queue(std::make_unique<CRemotePacket>(type, data));
}

// Link 0 stands for whichever link is established now; another number must match m_link.
bool CRemoteConnection::QueueOnLink(std::uint64_t link, std::uint32_t type, std::span<const std::uint8_t> data) {
  auto packet = std::make_unique<CRemotePacket>(type, data);
  bool overflow = false;
  {
    std::lock_guard lock(m_sendLock);
    // The end of a link sets the state and empties the queue under this lock: a packet queued
    // here either goes out on this link or is dropped with it.
    if (State() != kEstablished || (link != 0 && link != m_link)) return false;
    // An empty queue takes a packet of any size, so one packet larger than kMaxUnsentBytes can
    // still go out; the limit applies only to what piles up behind others.
    overflow = !m_sendQueue.empty() && m_unsentBytes + packet->WireBytes().size() > kMaxUnsentBytes;
    if (!overflow) {
      m_unsentBytes += packet->WireBytes().size();
      m_sendQueue.push_back(std::move(packet));
    }
  }
  if (overflow) {
    AbortLink("The remote system stopped reading; remote control connection closed");
    return false;
  }
  SignalEventFd(m_sendFd.Get());
  return true;
}

void CRemoteConnection::Queue(std::unique_ptr<CRemotePacket> packet) {
  {
    std::lock_guard lock(m_sendLock);
    m_unsentBytes += packet->WireBytes().size();
    m_sendQueue.push_back(std::move(packet));
  }
  SignalEventFd(m_sendFd.Get());
}

std::size_t CRemoteConnection::GetSendQueueCount() const {
  std::lock_guard lock(m_sendLock);
  return m_sendQueue.size();
}

// When BuildFilePacket yields nothing, nothing is sent and the result is false, the same as for a
// refused Send.
bool CRemoteConnection::SendFileInfo(std::uint32_t type, const std::string& name, const std::string& diskPath) {
  auto data = BuildFilePacket(name, diskPath, false);
  return data && Send(type, *data);
}

bool CRemoteConnection::SendFile(std::uint32_t type, const std::string& name, const std::string& diskPath) {
  auto data = BuildFilePacket(name, diskPath, true);
  return data && Send(type, *data);
}

std::unique_ptr<CRemotePacket> CRemoteConnection::PopReceived() {
  std::lock_guard lock(m_receiveLock);
  if (m_receiveQueue.empty()) return nullptr;
  auto packet = std::move(m_receiveQueue.front());
  m_receiveQueue.pop_front();
  return packet;
}

std::size_t CRemoteConnection::GetReceiveQueueCount() const {
  std::lock_guard lock(m_receiveLock);
  return m_receiveQueue.size();
}

// The order matters: the stop event stays signalled until the thread has ended, and is drained
// only then, or the next run would stop at once. With the thread gone, ClearQueues can also reset
// the receive fields that have no lock.
void CRemoteConnection::Stop() {
  if (HasThread()) {
    SignalEventFd(m_stopFd.Get());
    platform::CWorkerThread::Stop();
  }
  DrainEventFd(m_stopFd.Get());
  DrainEventFd(m_sendFd.Get());
  ClearQueues();
}

// Polls with no wait and leaves the event signalled, so the worker's own poll still sees the stop.
bool CRemoteConnection::StopRequested() const {
  pollfd fd{m_stopFd.Get(), POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0;
}

void CRemoteConnection::ClearQueues() {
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
  m_receiving.reset();
  m_received = 0;
}

// The running counter is left alone: a new reload value counts from the next send, the next expiry
// or the next link.
void CRemoteConnection::SetSendIdleTimer(bool enabled, std::uint32_t reload) {
  m_sendIdle.reload.store(reload);
  m_sendIdle.enabled.store(enabled);
}

void CRemoteConnection::SetReceiveIdleTimer(bool enabled, std::uint32_t reload) {
  m_receiveIdle.reload.store(reload);
  m_receiveIdle.enabled.store(enabled);
}

// Counts one tick and reports whether the timer ran out, reloading it if so. With a reload of 3
// the counter goes 3, 2, 1 and the third tick fires; a send or receive in between sets it back to
// 3.
bool CRemoteConnection::CountDown(IdleTimer& timer) {
  if (!timer.enabled.load()) return false;
  if (timer.counter.fetch_sub(1) - 1 >= 1) return false;
  timer.counter.store(static_cast<std::int32_t>(timer.reload.load()));
  return true;
}

void CRemoteConnection::Tick() {
  std::intptr_t bits = 0;
  if (CountDown(m_sendIdle)) bits |= kSendIdleBit;
  if (CountDown(m_receiveIdle)) bits |= kReceiveIdleBit;
  if (bits != 0) PostMessage(m_messages.tick, bits);
  // A limit of 0 turns this off, and ticks before the login is accepted are not counted.
  // ReceiveStep refills m_silenceLeft whenever bytes arrive.
  if (m_silenceLimit.load() > 0 && State() == kEstablished && m_silenceLeft.fetch_sub(1) - 1 < 1) {
    AbortLink("The remote system has been silent too long; remote control connection closed");
  }
  OnTicked();
}

void CRemoteConnection::PostMessage(platform::MessageKind kind, std::intptr_t lParam) {
  m_owner.Post(platform::GuiMessage(kind, RunNumber(), lParam));
}

// Only asks for the end; the worker logs the reason and leaves its loop. The first reason is kept,
// and it is stored before the flag so that the worker never reads an unfinished text.
void CRemoteConnection::AbortLink(const char* reason) {
  {
    std::lock_guard lock(m_abortLock);
    if (m_abort.load()) return;
    m_abortReason = reason;
    m_abort.store(true);
  }
  Wake();
}

// The wake-up makes SendStep run even with an empty queue. Once all is sent it shuts down the
// write side only, so the link goes on reading until the peer closes.
void CRemoteConnection::CloseAfterSending() {
  m_closeAfterSending.store(true);
  Wake();
}

void CRemoteConnection::Wake() { SignalEventFd(m_sendFd.Get()); }

int CRemoteConnection::WaitForSocket(int fd, short events, int timeoutMs) {
  pollfd fds[2] = {{fd, events, 0}, {m_stopFd.Get(), POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    // A stop wins even when the socket is ready as well.
    if (ready < 0 || fds[1].revents != 0) return -1;
    return ready == 0 ? 0 : 1;
  }
}

// The send queue is not cleared at the start, because a login packet may already wait in it.
// Returns 0 after posting the closed message, and 1 when the link ended by a stop or by OnPacket's
// request, where nothing is posted.
unsigned CRemoteConnection::RunConnection(platform::UniqueFd socket) {
  {
    std::lock_guard lock(m_sendLock);
    ++m_link;
  }
  m_socket = socket.Get();
  m_writeBlocked = false;
  m_writeShutDown = false;
  m_loggedOut = false;
  m_abort.store(false);
  m_closeAfterSending.store(false);
  m_sendIdle.counter.store(static_cast<std::int32_t>(m_sendIdle.reload.load()));
  m_receiveIdle.counter.store(static_cast<std::int32_t>(m_receiveIdle.reload.load()));
  m_silenceLeft.store(static_cast<std::int32_t>(m_silenceLimit.load()));
  m_ticker.Start(this);

  unsigned result = 0;
  for (;;) {
    // POLLOUT is asked for only while a send is blocked; an idle socket is nearly always writable
    // and would keep the loop spinning.
    pollfd fds[3] = {{m_stopFd.Get(), POLLIN, 0},
                     {m_sendFd.Get(), POLLIN, 0},
                     {m_socket, static_cast<short>(POLLIN | (m_writeBlocked ? POLLOUT : 0)), 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      app::LogPrintf("Remote control connection failed: poll: %s", std::strerror(errno));
      break;
    }
    if (fds[0].revents != 0) {
      result = 1;
      break;
    }
    if (fds[1].revents != 0) DrainEventFd(m_sendFd.Get());
    if (m_abort.load()) {
      std::lock_guard lock(m_abortLock);
      app::LogPrintf("%s", m_abortReason.c_str());
      break;
    }
    if ((fds[1].revents != 0 || (fds[2].revents & POLLOUT) != 0) && SendStep() == StepResult::Failed) break;
    if ((fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const StepResult received = ReceiveStep();
      if (received == StepResult::Failed) break;
      if (received == StepResult::ClosedOnRequest) {
        result = 1;
        break;
      }
    }
  }

  m_ticker.Stop();
  std::intptr_t end = kLinkLost;
  {
    // Idle before the closed message (its handler must not find the link still established),
    // and in one step with emptying the queue: nothing queued for this link goes to the next.
    std::lock_guard lock(m_sendLock);
    // The reason is worked out before SetState(kIdle), after which any link would look as if it
    // had never logged in.
    if (m_loggedOut) {
      end = kLinkLoggedOut;
    } else if (State() != kEstablished) {
      end = kLinkNeverLoggedIn;
    }
    SetState(kIdle);
    m_sendQueue.clear();
    m_headSent = 0;
    m_unsentBytes = 0;
  }
  {
    // What the peer sent and the window has not taken yet goes with the link.
    std::lock_guard lock(m_receiveLock);
    m_receiveQueue.clear();
  }
  // A half-received packet must not be continued with the first bytes of the next link.
  m_receiving.reset();
  m_received = 0;
  m_socket = -1;
  socket.Close();
  if (result == 0) PostMessage(m_messages.closed, end);
  return result;
}

// Sends until the queue is empty or the socket takes no more. The lock is released around send so
// that other threads can queue meanwhile; head stays valid because they only append, and packets
// are removed by this thread. After a partial send m_headSent keeps the position: if 300 of 1000
// bytes went out, the next call starts at byte 300.
CRemoteConnection::StepResult CRemoteConnection::SendStep() {
  std::unique_lock lock(m_sendLock);
  m_writeBlocked = false;
  while (!m_sendQueue.empty()) {
    CRemotePacket* head = m_sendQueue.front().get();
    std::size_t offset = m_headSent;
    lock.unlock();
    const auto bytes = head->WireBytes();
    while (offset < bytes.size()) {
      const ssize_t sent = ::send(m_socket, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          lock.lock();
          m_headSent = offset;
          m_writeBlocked = true;
          return StepResult::Ok;
        }
        app::LogPrintf("Remote control connection failed: send: %s", std::strerror(errno));
        return StepResult::Failed;
      }
      offset += static_cast<std::size_t>(sent);
      m_sendIdle.counter.store(static_cast<std::int32_t>(m_sendIdle.reload.load()));
    }
    lock.lock();
    m_headSent = 0;
    // Counted off only when the whole packet is out, so a partly sent one still weighs fully in
    // the limit of QueueOnLink.
    m_unsentBytes -= bytes.size();
    m_sendQueue.pop_front();
  }
  if (m_closeAfterSending.load() && !m_writeShutDown) {
    ::shutdown(m_socket, SHUT_WR);
    m_writeShutDown = true;
  }
  return StepResult::Ok;
}

// Reads until the socket has no more, first the header into m_header, then the body straight into
// the packet. m_received counts both parts, so it survives a return in the middle and the next
// call goes on at the same byte.
CRemoteConnection::StepResult CRemoteConnection::ReceiveStep() {
  for (;;) {
    std::uint8_t* target;
    std::size_t wanted;
    if (m_received < kPacketHeaderSize) {
      target = m_header + m_received;
      wanted = kPacketHeaderSize - m_received;
    } else {
      const auto bytes = m_receiving->MutableWireBytes();
      target = bytes.data() + m_received;
      wanted = bytes.size() - m_received;
    }
    if (wanted > 0) {
      const ssize_t got = ::recv(m_socket, target, wanted, 0);
      if (got == 0) return StepResult::Failed;  // the peer closed
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return StepResult::Ok;
        app::LogPrintf("Remote control connection failed: recv: %s", std::strerror(errno));
        return StepResult::Failed;
      }
      m_receiveIdle.counter.store(static_cast<std::int32_t>(m_receiveIdle.reload.load()));
      m_silenceLeft.store(static_cast<std::int32_t>(m_silenceLimit.load()));
      m_received += static_cast<std::size_t>(got);
    }

    if (m_received == kPacketHeaderSize && !m_receiving) {
      const std::uint32_t type = platform::LoadLe32(m_header);
      const std::uint32_t length = platform::LoadLe32(m_header + 4);
      // The length comes from the peer, so it is checked before memory is allocated for it, with a
      // tighter bound until the login is accepted.
      if (State() != kEstablished && length > kMaxLoginPacketLength) {
        app::LogPrintf("Received a malformed login packet.");
        return StepResult::Failed;
      }
      if (State() == kEstablished && length > MaxPacketLength(type)) {
        app::LogPrintf("Received an oversized remote control packet of type %u (%u bytes); closing the connection",
                       type, length);
        return StepResult::Failed;
      }
      m_receiving = std::make_unique<CRemotePacket>(type, length);
      // The wire bytes begin with the header, which lets m_received serve as the offset for the
      // body too.
      std::memcpy(m_receiving->MutableWireBytes().data(), m_header, kPacketHeaderSize);
    }
    if (m_receiving && m_received == m_receiving->WireBytes().size()) {
      std::unique_ptr<CRemotePacket> packet = std::move(m_receiving);
      m_received = 0;
      packet->SetLink(m_link);
      const PacketResult result = OnPacket(*packet);
      if (result == kKeepPacket) {
        {
          std::lock_guard lock(m_receiveLock);
          // Queued before the message is posted, so the handler finds the packet waiting.
          m_receiveQueue.push_back(std::move(packet));
        }
        PostMessage(m_messages.packet);
      } else if (result == kCloseQuietly) {
        return StepResult::ClosedOnRequest;
      }
    }
  }
}

}  // namespace orvo::remote
