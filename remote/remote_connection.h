#pragma once
// One remote-control connection: a worker thread that owns one TCP socket and moves packets
// between it and two queues. The robot's server and the controlling PC's client derive from it
// and obtain the socket; the connection loop here does the rest.
//
// The loop waits in one poll over the socket and two eventfds (stop, send). The socket is
// non-blocking: partial sends and receives resume at the exact byte where they stopped, so a
// large packet never blocks the others' order and is never copied beyond the packet itself.
// Sends use MSG_NOSIGNAL; every descriptor is close-on-exec.
//
// Messages to the GUI thread are posted through its dispatcher, each with the connection's run
// number as wParam: a message from an earlier run (the connection was stopped and started
// again meanwhile) is recognised by its number and dropped by the receiver.
//
// Threads: the connection thread alone touches the socket and the receive state; Send and
// GetSendQueueCount are for any thread; PopReceived, Stop and the timer settings for the GUI
// thread. The send lock is never held while the socket sends. The ticker thread counts the idle
// timers down with atomic operations.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "app/packet_sink.h"
#include "platform/gui_dispatcher.h"
#include "platform/unique_fd.h"
#include "platform/worker_thread.h"
#include "remote/remote_packet.h"
#include "remote/remote_ticker.h"

namespace orvo::remote {

// The four messages a connection posts: established, packet received, closed, tick.
struct RemoteMessages {
  platform::MessageKind established;
  platform::MessageKind packet;
  platform::MessageKind closed;
  platform::MessageKind tick;
};

// Bits of a tick message's lParam.
inline constexpr std::intptr_t kSendIdleBit = 1;
inline constexpr std::intptr_t kReceiveIdleBit = 2;

// More data than this waiting to be sent means the peer no longer reads: the link is lost.
inline constexpr std::uint64_t kMaxUnsentBytes = 64ULL * 1024 * 1024;

class CRemoteConnection : public platform::CWorkerThread, public app::PacketSink {
 public:
  enum State : int { kIdle = 0, kLoggingIn = 1, kEstablished = 2 };
  // What OnPacket does with a packet.
  enum PacketResult : int { kKeepPacket = 0, kConsumed = 1, kCloseQuietly = 3 };

  // `timer` (null: every 100 ms) must outlive the connection.
  CRemoteConnection(platform::GuiDispatcher& owner, RemoteMessages messages, RemoteTickTimer* timer = nullptr);
  ~CRemoteConnection() override;

  // Queues a copy of the packet for sending. Any thread.
  void Send(std::uint32_t type, std::span<const std::uint8_t> data = {});
  // PacketSink: as Send; false (nothing queued) unless the peer is logged in.
  bool SendPacket(std::uint32_t type, std::span<const std::uint8_t> data) override;
  std::size_t GetSendQueueCount() const;

  // The file at `diskPath` as a file packet named `name`, without or with its contents; false
  // (nothing queued) when the file cannot be read or does not fit a packet.
  bool SendFileInfo(std::uint32_t type, const std::string& name, const std::string& diskPath);
  bool SendFile(std::uint32_t type, const std::string& name, const std::string& diskPath);

  // The oldest received packet, or null. GUI thread.
  std::unique_ptr<CRemotePacket> PopReceived();
  std::size_t GetReceiveQueueCount() const;

  // Ends the connection thread (waiting for it) and drops both queues and any partial packet.
  // The state is left as it is. Never on the connection thread.
  void Stop();

  int State() const { return m_state.load(std::memory_order_acquire); }
  // The number that this run's messages carry as wParam.
  std::intptr_t RunNumber() const { return m_runNumber.load(std::memory_order_acquire); }

  // The idle timers, counted in ticks of 100 ms. GUI thread (before a start, or any time for
  // the enabled flags).
  void SetSendIdleTimer(bool enabled, std::uint32_t reload);
  void SetReceiveIdleTimer(bool enabled, std::uint32_t reload);
  void EnableReceiveIdleTimer(bool enabled) { m_receiveIdle.enabled.store(enabled); }
  bool ReceiveIdleTimerEnabled() const { return m_receiveIdle.enabled.load(); }

  // One tick of the ticker (its thread, or a test's with a manual timer): counts the idle
  // timers down and posts the tick message with the bits of those that ran out.
  void Tick();

 protected:
  // The connection loop on a connected socket; 1 when it ended on request, 0 when the link
  // was lost or failed (then the closed message is posted). Sets the state to 0 at its end.
  unsigned RunConnection(platform::UniqueFd socket);
  // Called on the connection thread for every complete packet.
  virtual PacketResult OnPacket(const CRemotePacket& packet) = 0;
  // Called on the ticker thread after each tick's idle timers.
  virtual void OnTicked() {}

  void SetState(int state) { m_state.store(state, std::memory_order_release); }
  // Starts a new run: the messages of earlier runs become stale. GUI thread, before Start.
  void BeginRun() { m_runNumber.fetch_add(1, std::memory_order_acq_rel); }
  void PostMessage(platform::MessageKind kind, std::intptr_t lParam = 0);
  const RemoteMessages& Messages() const { return m_messages; }
  // Drops the received packets not popped yet (those of a host that has gone). Any thread.
  void DropReceived();

  // Ends the loop as a lost link (closed message posted), logging `reason`. Any thread.
  void AbortLink(const char* reason);
  // Once the send queue is empty, shuts the socket down for writing so that what was queued
  // reaches the peer whole; the loop then reads until the peer closes. Any thread.
  void CloseAfterSending();
  // Ticks without any received byte after which an established link counts as lost (0: never).
  void SetSilenceLimit(std::uint32_t ticks) { m_silenceLimit.store(ticks); }

  // Waits for the stop request or for `fd` to become ready for `events` (poll bits), at most
  // `timeoutMs` (-1: no limit). 1 ready, 0 time-out, -1 stopped or failed.
  int WaitForSocket(int fd, short events, int timeoutMs);
  bool StopRequested() const;

 private:
  struct IdleTimer {
    std::atomic<bool> enabled{false};
    std::atomic<std::uint32_t> reload{0};
    std::atomic<std::int32_t> counter{0};
  };
  enum class StepResult { Ok, Failed, ClosedOnRequest };

  StepResult SendStep();
  StepResult ReceiveStep();
  void ClearQueues();
  void Wake();
  static bool CountDown(IdleTimer& timer);

  platform::GuiDispatcher& m_owner;
  const RemoteMessages m_messages;
  std::atomic<int> m_state{kIdle};
  std::atomic<std::intptr_t> m_runNumber{0};
  platform::UniqueFd m_stopFd;
  platform::UniqueFd m_sendFd;
  int m_socket = -1;  // connection thread only, while the loop runs

  mutable std::mutex m_sendLock;
  std::deque<std::unique_ptr<CRemotePacket>> m_sendQueue;
  std::size_t m_headSent = 0;
  std::uint64_t m_unsentBytes = 0;
  bool m_writeBlocked = false;     // connection thread only
  bool m_writeShutDown = false;    // connection thread only

  mutable std::mutex m_receiveLock;
  std::deque<std::unique_ptr<CRemotePacket>> m_receiveQueue;
  std::uint8_t m_header[kPacketHeaderSize] = {};
  std::unique_ptr<CRemotePacket> m_receiving;
  std::size_t m_received = 0;  // bytes of the packet received, header included

  IdleTimer m_sendIdle;
  IdleTimer m_receiveIdle;
  std::atomic<std::uint32_t> m_silenceLimit{0};
  std::atomic<std::int32_t> m_silenceLeft{0};
  std::atomic<bool> m_abort{false};
  std::atomic<bool> m_closeAfterSending{false};
  std::mutex m_abortLock;
  std::string m_abortReason;

  SystemTickTimer m_systemTimer;
  CRemoteTicker m_ticker;
};

}  // namespace orvo::remote
