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
// Sessions: nothing of one link reaches the next. Packets are queued for sending only while the
// peer is logged in (the login exchange itself aside); when a link ends, both queues are
// emptied in one step with the state. Every received packet carries the number of its link,
// and an answer to it (Reply, ReplySink) goes out only on that same link. The closed message
// tells how the link ended (kLinkLost, kLinkNeverLoggedIn, kLinkLoggedOut).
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

// The closed message's lParam: how the link ended. (1 is the server's: no socket to listen on.)
inline constexpr std::intptr_t kLinkLost = 0;            // a logged-in peer left, or the link broke
inline constexpr std::intptr_t kLinkNeverLoggedIn = 2;   // the peer left before it was logged in
inline constexpr std::intptr_t kLinkLoggedOut = 3;       // the peer left after its RP_LOGOUT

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

  // Queues a copy of the packet for sending while the peer is logged in; dropped otherwise
  // (false). Any thread.
  bool Send(std::uint32_t type, std::span<const std::uint8_t> data = {});
  // PacketSink: as Send.
  bool SendPacket(std::uint32_t type, std::span<const std::uint8_t> data) override;
  // An answer to `request`: queued only while the link `request` came over is the one logged
  // in now. Any thread.
  bool Reply(const CRemotePacket& request, std::uint32_t type, std::span<const std::uint8_t> data = {});
  // The answers to one request, as a PacketSink for the parts that send through one.
  class ReplySink final : public app::PacketSink {
   public:
    ReplySink(CRemoteConnection& connection, const CRemotePacket& request) : ReplySink(connection, request.Link()) {}
    ReplySink(CRemoteConnection& connection, std::uint64_t link) : m_connection(connection), m_link(link) {}
    bool SendPacket(std::uint32_t type, std::span<const std::uint8_t> data) override {
      return m_connection.QueueOnLink(m_link, type, data);
    }

   private:
    CRemoteConnection& m_connection;
    std::uint64_t m_link;
  };
  std::size_t GetSendQueueCount() const;

  // The file at `diskPath` as a file packet named `name`, without or with its contents; false
  // (nothing queued) when the file cannot be read or does not fit a packet, or as for Send.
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
  // was lost or failed (then the closed message is posted). Sets the state to 0 and empties
  // both queues at its end.
  unsigned RunConnection(platform::UniqueFd socket);
  // Queues a packet of the login exchange, which goes out before the peer is logged in.
  void SendLoginPacket(std::uint32_t type, std::span<const std::uint8_t> data = {});
  // The logged-in peer asked to log out: when its link ends now, the end is kLinkLoggedOut.
  // Connection thread.
  void NoteLogout() { m_loggedOut = true; }
  // Called on the connection thread for every complete packet.
  virtual PacketResult OnPacket(const CRemotePacket& packet) = 0;
  // Called on the ticker thread after each tick's idle timers.
  virtual void OnTicked() {}

  void SetState(int state) { m_state.store(state, std::memory_order_release); }
  // Starts a new run: the messages of earlier runs become stale. GUI thread, before Start.
  void BeginRun() { m_runNumber.fetch_add(1, std::memory_order_acq_rel); }
  void PostMessage(platform::MessageKind kind, std::intptr_t lParam = 0);
  const RemoteMessages& Messages() const { return m_messages; }

  // Ends the loop as a lost link (closed message posted), logging `reason`. Any thread.
  void AbortLink(const char* reason);
  // Once the send queue is empty, shuts the socket down for writing so that what was queued
  // reaches the peer whole; the loop then reads until the peer closes. Any thread.
  void CloseAfterSending();
  // Ticks without any received byte after which an established link counts as lost (0: never).
  void SetSilenceLimit(std::uint32_t ticks) { m_silenceLimit.store(ticks); }

  // The connection's 100 ms ticks (its ticker's timer).
  RemoteTickTimer& TickTimer() { return m_timer; }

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
  // Queues the packet when `link` is the logged-in link (0: whichever is); false otherwise.
  bool QueueOnLink(std::uint64_t link, std::uint32_t type, std::span<const std::uint8_t> data);
  void Queue(std::unique_ptr<CRemotePacket> packet);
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
  std::uint64_t m_link = 0;  // the number of the link that runs (or ran last); under m_sendLock
  std::deque<std::unique_ptr<CRemotePacket>> m_sendQueue;
  std::size_t m_headSent = 0;
  std::uint64_t m_unsentBytes = 0;
  bool m_writeBlocked = false;     // connection thread only
  bool m_writeShutDown = false;    // connection thread only
  bool m_loggedOut = false;        // connection thread only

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
  RemoteTickTimer& m_timer;
  CRemoteTicker m_ticker;
};

}  // namespace orvo::remote
