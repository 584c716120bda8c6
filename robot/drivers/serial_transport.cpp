/*
 * Carries one command at a time to a board and brings its reply back. SetupAxisInterface has to
 * come first: it ties a record to the port's current opening, and SendCommand refuses the record
 * once that opening is over. Under the exchange lock SendCommand drops old input, writes the
 * frame, reads the reply and checks it, going round again after a wrong checksum. The helpers try
 * the system call first and poll against a deadline only when the non-blocking port has nothing to
 * give or take.
 */
#include "robot/drivers/serial_transport.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "robot/drivers/request_frame.h"
#include "robot/drivers/serial_port.h"
#include "robot/drivers/transport_errors.h"
#include "robot/hardware_log.h"
#include "robot/scoped_lock.h"

namespace orvo::drivers {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxWords = 255;

enum class WaitResult { Ready, TimedOut, Failed };

// Waits until `fd` is ready for `events` or the deadline passes.
WaitResult WaitReady(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Worked out afresh on each turn, so a wait broken off by signals does not outlast the
    // deadline.
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return WaitResult::TimedOut;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    // Whole seconds and the rest: 1,500,000,000 ns becomes 1 s and 500,000,000 ns.
    const timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                           static_cast<long>(ns % 1'000'000'000)};
    pollfd p{fd, events, 0};
    const int n = ::ppoll(&p, 1, &timeout, nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WaitResult::Failed;
    }
    if (n == 0) continue;  // the loop head decides whether time is up
    // Tested before the failure case, so data that arrived together with a hang-up is still read.
    if (p.revents & events) return WaitResult::Ready;
    return WaitResult::Failed;  // error or hang-up without data
  }
}

// The port may take only part of the frame; the span then shrinks to the unsent rest, and a full
// output buffer is waited out until the deadline.
bool WriteRequest(int fd, std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    if (WaitReady(fd, POLLOUT, deadline) != WaitResult::Ready) return false;
  }
  return true;
}

struct ReadResult {
  std::size_t count = 0;
  bool failed = false;
};

// A processor that refuses a command answers with its status and checksum only.
bool IsStatusOnlyReply(std::span<const std::uint8_t> received) {
  // 0x05 0xFB passes, as it adds up to 256. A status of 0 begins an ordinary reply and must not
  // end the read early. If the checksum is wrong, reading goes on, because the two bytes may be
  // the start of something longer.
  return received.size() == 2 && received[0] != 0 && ChecksumOk(received);
}

// Reads up to `buffer.size()` bytes until the deadline; stops early at a status-only reply.
ReadResult ReadReply(int fd, std::span<std::uint8_t> buffer, Clock::time_point deadline) {
  ReadResult result;
  while (result.count < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + result.count, buffer.size() - result.count);
    if (n > 0) {
      result.count += static_cast<std::size_t>(n);
      if (IsStatusOnlyReply(buffer.first(result.count))) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) {
      result.failed = true;  // 0 from a non-blocking terminal: the line was hung up
      break;
    }
    const WaitResult wait = WaitReady(fd, POLLIN, deadline);
    // Running out of time is not a failure here: the count so far goes back, and SendCommand
    // judges the length.
    if (wait == WaitResult::TimedOut) break;
    if (wait == WaitResult::Failed) {
      result.failed = true;
      break;
    }
  }
  return result;
}

enum class DrainResult { Quiet, StillBusy, Failed };

// Reads and drops input until none has arrived for kQuietBeforeResend, or the deadline passes.
DrainResult DrainUntilQuiet(int fd, Clock::time_point deadline) {
  std::array<std::uint8_t, 64> discard;
  for (;;) {
    // Every arrival starts a new quiet period. Once a full period no longer fits before the
    // deadline the line counts as busy, so steady noise cannot hold the exchange lock for ever.
    const auto quietUntil = Clock::now() + kQuietBeforeResend;
    if (quietUntil > deadline) return DrainResult::StillBusy;
    const WaitResult wait = WaitReady(fd, POLLIN, quietUntil);
    if (wait == WaitResult::Failed) return DrainResult::Failed;
    if (wait == WaitResult::TimedOut) return DrainResult::Quiet;
    const ssize_t n = ::read(fd, discard.data(), discard.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return DrainResult::Failed;
  }
}

bool RecordMatchesOpenPort(const TransportRecord& record) {
  // CurrentPort takes the exchange lock again while SendCommand holds it, so the mutex must let
  // its owner lock it twice. The opening is compared as well because the system may give a
  // reopened port the same descriptor number.
  const auto port = CurrentPort();
  return port && record.fd == port->fd && record.opening == port->opening;
}

}  // namespace

std::uint16_t SetupAxisInterface(AxisHandle& handle, std::uint16_t axis,
                                 std::uint16_t boardAddress) {
  handle.axis = axis;
  // The old record goes before anything can fail. After a failed set-up the handle therefore has a
  // record with fd -1, which SendCommand answers with kPortNotOpen.
  handle.transport = std::make_unique<TransportRecord>();
  TransportRecord& record = *handle.transport;
  record.address = boardAddress;

  robot::Mutex* exchangeLock = ExchangeLock();
  if (exchangeLock == nullptr) return transport_error::kPortSetup;
  // Held to the end, so that the port cannot be closed or reopened between looking it up and
  // recording it, and the line settings do not change in the middle of another thread's exchange.
  robot::ScopedLock lock(exchangeLock);
  const auto port = CurrentPort();
  if (!port) return transport_error::kPortSetup;
  record.baud = port->baud;
  record.parity = Parity::None;
  record.stopBits = StopBitsForBaud(port->baud);
  if (!ApplyLineSettings(port->fd, record.baud, record.parity, record.stopBits)) {
    robot::HwLog("Serial port %s refused %d baud, %d stop bits: %s\n", port->name.c_str(),
                 record.baud, record.stopBits, std::strerror(errno));
    return transport_error::kPortSetup;
  }
  record.fd = port->fd;
  record.opening = port->opening;
  return transport_error::kOk;
}

std::uint16_t CloseAxisInterface(AxisHandle& handle) {
  // Only the record goes; the port stays open for the other axes.
  handle.transport.reset();
  return transport_error::kOk;
}

std::uint16_t SendCommand(TransportRecord& record, std::span<const std::uint16_t> command,
                          std::span<std::uint16_t> reply) {
  robot::Mutex* exchangeLock = ExchangeLock();
  if (exchangeLock == nullptr) return transport_error::kPortNotOpen;
  robot::ScopedLock lock(exchangeLock);
  if (record.fd < 0 || !RecordMatchesOpenPort(record)) return transport_error::kPortNotOpen;
  if (command.empty() || command.size() > kMaxWords || reply.size() > kMaxWords) {
    return transport_error::kWriteIncomplete;
  }

  const std::vector<std::uint8_t> request = EncodeRequest(record.address, command);
  const std::size_t expected = 2 + 2 * reply.size();
  // Two reply words make 6 expected bytes and a bound of 100 + 6 * 10 = 160 ms. Writing, reading
  // and draining each get this bound anew.
  const auto bound = std::chrono::milliseconds(record.readTotalTimeoutMs +
                                               record.readPerByteTimeoutMs *
                                                   static_cast<int>(expected));
  std::array<std::uint8_t, 2 + 2 * kMaxWords> buffer{};
  for (int resends = 0;; ++resends) {
    FlushInput(record.fd);
    if (!WriteRequest(record.fd, request, Clock::now() + bound)) {
      return transport_error::kWriteIncomplete;
    }
    const ReadResult received =
        ReadReply(record.fd, std::span(buffer).first(expected), Clock::now() + bound);
    if (received.failed) return transport_error::kReadFailed;
    const auto frame = std::span<const std::uint8_t>(buffer).first(received.count);
    // The checksum is left out of this test on purpose: a damaged status-only reply then reaches
    // the checksum branch and is resent, instead of ending as a wrong length.
    const bool statusOnly = frame.size() == 2 && frame[0] != 0;
    if (!statusOnly && frame.size() != expected) return transport_error::kReplyLength;
    if (!ChecksumOk(frame)) {
      // resends is 0 on the first try, so the fourth wrong reply in a row, with resends at 3,
      // gives up.
      if (resends == kMaxResends) {
        robot::HwLogError(transport_error::kChecksum, "Check sum error in send!\n");
        return transport_error::kChecksum;
      }
      const DrainResult drained = DrainUntilQuiet(record.fd, Clock::now() + bound);
      if (drained == DrainResult::Failed) return transport_error::kReadFailed;
      if (drained == DrainResult::StillBusy) {
        robot::HwLogError(transport_error::kChecksum, "Check sum error in send!\n");
        return transport_error::kChecksum;
      }
      robot::HwLog("Retry attempt %d from checksum error!\n", resends + 1);
      continue;
    }
    // The status counts only now that the checksum has held. A refusal is final: the command is
    // not sent again and the reply words stay as they were.
    if (frame[0] != 0) {
      robot::HwLogError(transport_error::kProcessorStatus,
                        "Motion processor error %d on board %d, command 0x%04X\n", frame[0],
                        record.address, command[0]);
      return transport_error::kProcessorStatus;
    }
    DecodeReplyWords(frame, reply);
    return transport_error::kOk;
  }
}

}  // namespace orvo::drivers
