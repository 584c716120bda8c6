/*
 * A thread reads bytes from the pseudo-terminal, cuts them into requests, hands each to the bus
 * and writes the reply, after the wire time and any delay the reply asks for. The destructor
 * signals an eventfd that is never read back, so it stays readable and ends whichever poll the
 * thread is in or reaches next. The thread starts last, when the other members exist, and is
 * joined before they are destroyed. The reply count has its own mutex, so callers can wait for
 * progress while the thread serves.
 */
#include "sim/motor_board_simulator.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "sim/request_framer.h"

namespace orvo::sim {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A partial request older than this is line noise: the driver writes a request in one piece.
constexpr int kFrameGapMs = 20;

// The deadline is absolute, so a sleep cut short by a signal can be repeated as it is without
// growing longer.
void SleepUntil(SteadyClock::time_point deadline) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
  const timespec when{static_cast<time_t>(ns / 1'000'000'000),
                      static_cast<long>(ns % 1'000'000'000)};
  // steady_clock is CLOCK_MONOTONIC on Linux.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

}  // namespace

std::unique_ptr<MotorBoardSimulator> MotorBoardSimulator::Start(const SimulatorOptions& options,
                                                                std::string* error) {
  auto terminal = PseudoTerminal::Open(error);
  if (!terminal) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<MotorBoardSimulator> simulator(
      new MotorBoardSimulator(std::move(terminal), options));
  if (!simulator->m_stopEvent) {
    if (error != nullptr) *error = std::string("eventfd: ") + std::strerror(errno);
    return nullptr;
  }
  try {
    // The raw pointer stays valid for the thread's whole life because the destructor joins it.
    simulator->m_thread = std::thread([raw = simulator.get()] { raw->Serve(); });
  } catch (const std::system_error& failure) {
    if (error != nullptr) *error = std::string("thread: ") + failure.what();
    return nullptr;
  }
  return simulator;
}

MotorBoardSimulator::MotorBoardSimulator(std::unique_ptr<PseudoTerminal> terminal,
                                         const SimulatorOptions& options)
    : m_terminal(std::move(terminal)),
      m_bus(options.boardAddresses,
            options.clock != nullptr ? *options.clock : platform::SystemMonotonicClock()),
      m_emulateWireTime(options.emulateWireTime),
      m_stopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MotorBoardSimulator::~MotorBoardSimulator() {
  // When Start gave up before a thread ran, there is nothing to stop or join.
  if (m_thread.joinable()) {
    const std::uint64_t one = 1;
    (void)::write(m_stopEvent.Get(), &one, sizeof one);
    m_thread.join();
  }
}

std::uint64_t MotorBoardSimulator::RepliesSent() const {
  std::lock_guard lock(m_repliesLock);
  return m_repliesSent;
}

bool MotorBoardSimulator::WaitForReplies(std::uint64_t count,
                                         std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_repliesLock);
  // The count is tested before sleeping, so replies already sent satisfy the call at once; the
  // result is false if the timeout passes first.
  return m_repliesChanged.wait_for(lock, timeout, [&] { return m_repliesSent >= count; });
}

bool MotorBoardSimulator::Wait(SteadyClock::time_point deadline) const {
  for (;;) {
    // Rounding up turns a remaining 0.4 ms into 1 ms; rounding down would poll with a zero timeout
    // and spin until the deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) return true;
    pollfd stop{m_stopEvent.Get(), POLLIN, 0};
    const int n = ::poll(&stop, 1, static_cast<int>(left));
    if (n > 0) return false;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool MotorBoardSimulator::WaitForRequest(SteadyClock::time_point deadline) const {
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) return true;
    pollfd fds[2] = {{m_terminal->ControllingFd(), POLLIN, 0}, {m_stopEvent.Get(), POLLIN, 0}};
    const int n = ::poll(fds, 2, static_cast<int>(left));
    if (n < 0 && errno != EINTR) return false;
    // The stop wins even when a request is waiting as well.
    if (n > 0) return fds[1].revents == 0;
  }
}

bool MotorBoardSimulator::WriteAll(std::span<const std::uint8_t> bytes) {
  const int fd = m_terminal->ControllingFd();
  std::size_t written = 0;
  while (written < bytes.size()) {
    // The descriptor is non-blocking, so a write may take only part of the bytes and the loop
    // carries on from there.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // The driver is not reading: wait for room, or for the stop.
      pollfd fds[2] = {{fd, POLLOUT, 0}, {m_stopEvent.Get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
      if (fds[1].revents != 0) return false;
    } else if (!(n < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

bool MotorBoardSimulator::SendReply(const BusReply& reply, std::size_t requestBytes,
                                    SteadyClock::time_point requestArrived) {
  if (m_emulateWireTime) {
    if (const auto line = m_terminal->ReadLine(); line && line->baud > 0) {
      // The request still had to cross the line when its first byte arrived, then the reply.
      const auto bits = static_cast<std::int64_t>((requestBytes + reply.bytes.size()) *
                                                  static_cast<std::size_t>(line->BitsPerByte()));
      // Multiplying before dividing keeps the precision: a 4-byte request and a 6-byte reply at 10
      // bits per byte are 100 bits, which at 9600 baud end about 10.42 ms after the arrival.
      SleepUntil(requestArrived + std::chrono::nanoseconds(bits * 1'000'000'000 / line->baud));
    }
  }
  // This delay comes on top of the wire time.
  if (reply.delay.count() > 0 && !Wait(SteadyClock::now() + reply.delay)) return false;

  if (!WriteAll(reply.bytes)) return false;
  if (!reply.tail.empty()) {
    // The tail goes out after its delay or as soon as the next request shows up, so it always
    // lands ahead of the reply to that request.
    if (!WaitForRequest(SteadyClock::now() + reply.tailDelay) || !WriteAll(reply.tail)) {
      return false;
    }
  }
  {
    std::lock_guard lock(m_repliesLock);
    // Counted only once the whole reply, tail included, has been written.
    ++m_repliesSent;
  }
  m_repliesChanged.notify_all();
  return true;
}

void MotorBoardSimulator::Serve() {
  // Wake-ups within microseconds of the deadline, for the wire-time emulation.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  RequestFramer framer;
  std::array<std::uint8_t, 512> buffer;
  const int fd = m_terminal->ControllingFd();
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopEvent.Get(), POLLIN, 0}};
    // The timeout applies only while a request is incomplete, and each piece that arrives starts
    // it afresh; otherwise the thread sleeps until there is input or a stop.
    const int n = ::poll(fds, 2, framer.HasPartial() ? kFrameGapMs : -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (n == 0) {
      framer.Reset();
      continue;
    }
    if ((fds[0].revents & POLLIN) == 0) return;  // the line failed
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (count <= 0) return;
    auto arrived = SteadyClock::now();
    for (const auto& request :
         framer.Feed(std::span(buffer).first(static_cast<std::size_t>(count)))) {
      const BusReply reply = m_bus.Handle(request);
      // An empty reply means that no board answers, so nothing is written and RepliesSent does not
      // move.
      if (reply.bytes.empty()) continue;
      if (!SendReply(reply, request.size(), arrived)) return;
      // One read can hold several requests; the wire time of the next one starts when the reply
      // before it has gone.
      arrived = SteadyClock::now();
    }
  }
}

}  // namespace orvo::sim
