// The serial transport and the motion processors' command layer on any replies: a fake board on
// a pseudo-terminal answers each request with the next reply of the input (whatever its bytes,
// length or checksum), and every command's reply is checked and decoded as from a real board.
//
// Input: a byte of choices (bit 0: a reply time-out of 15 ms rather than 3 ms, long enough for
// the resends after checksum errors), then up to six commands, each as a byte that picks the
// command and its reply as a length byte and the reply's bytes. The replies are queued in that
// order: a resend, or a command of two exchanges, takes the next one.

#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "robot/drivers/ftdi_ports.h"
#include "robot/drivers/motion_commands.h"
#include "robot/drivers/serial_port.h"
#include "robot/drivers/serial_transport.h"
#include "sim/pseudo_terminal.h"

namespace {

using namespace orvo;
namespace motion = drivers::motion;

// Answers every request that arrives with the next queued reply (nothing once they are used up).
class FakeBoard {
 public:
  explicit FakeBoard(std::unique_ptr<sim::PseudoTerminal> terminal)
      : m_terminal(std::move(terminal)), m_thread([this] { Serve(); }) {}

  void Queue(std::deque<std::vector<std::uint8_t>> replies) {
    std::lock_guard lock(m_lock);
    m_replies = std::move(replies);
  }

 private:
  void Serve() {
    std::array<std::uint8_t, 1024> request;
    const int fd = m_terminal->ControllingFd();
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0) continue;
      const ssize_t n = ::read(fd, request.data(), request.size());
      if (n <= 0) continue;
      std::vector<std::uint8_t> reply;
      {
        std::lock_guard lock(m_lock);
        if (m_replies.empty()) continue;
        reply = std::move(m_replies.front());
        m_replies.pop_front();
      }
      std::size_t written = 0;
      while (written < reply.size()) {
        const ssize_t w = ::write(fd, reply.data() + written, reply.size() - written);
        if (w <= 0) break;
        written += static_cast<std::size_t>(w);
      }
    }
  }

  std::unique_ptr<sim::PseudoTerminal> m_terminal;
  std::mutex m_lock;
  std::deque<std::vector<std::uint8_t>> m_replies;
  std::thread m_thread;  // runs for the life of the process
};

FakeBoard* g_board = nullptr;
drivers::AxisHandle g_axis;

constexpr std::size_t kMaxCommands = 6;

// One command of the command layer, picked by `choice`, with its reply decoded.
void RunCommand(std::uint8_t choice) {
  motion::Version version;
  std::int32_t number = 0;
  std::uint16_t word = 0;
  switch (choice % 10) {
    case 0: (void)motion::GetVersion(g_axis, version); break;
    case 1: (void)motion::GetCommandedPosition(g_axis, number); break;
    case 2: (void)motion::GetCommandedVelocity(g_axis, number); break;
    case 3: (void)motion::GetSignalStatus(g_axis, word); break;
    case 4: (void)motion::ReadAnalog(g_axis, choice % 8, word); break;
    case 5: (void)motion::ReadIO(g_axis, 0, word); break;
    case 6: (void)motion::GetHostIOError(g_axis, word); break;
    case 7: (void)motion::CheckedReset(g_axis); break;
    case 8: (void)motion::SetVelocity(g_axis, -65536); break;
    default: (void)motion::Update(g_axis); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string error;
  auto terminal = sim::PseudoTerminal::Open(&error);
  if (!terminal) fuzz::Fail("no pseudo-terminal");
  ::setenv(drivers::kSerialPortsVariable, terminal->Path().c_str(), 1);
  if (drivers::OpenPort(250000) != 0) fuzz::Fail("the pseudo-terminal does not open as a port");
  if (drivers::SetupAxisInterface(g_axis, 0, 1) != 0) fuzz::Fail("no line settings");
  g_board = new FakeBoard(std::move(terminal));  // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  drivers::TransportRecord& record = *g_axis.transport;
  record.readTotalTimeoutMs = (input.Byte() & 1) != 0 ? 15 : 3;
  record.readPerByteTimeoutMs = 0;
  std::vector<std::uint8_t> commands;
  std::deque<std::vector<std::uint8_t>> replies;
  while (!input.Empty() && commands.size() < kMaxCommands) {
    commands.push_back(input.Byte());
    const auto run = input.ShortRun();
    replies.emplace_back(run.begin(), run.end());
  }
  g_board->Queue(std::move(replies));
  for (const std::uint8_t command : commands) RunCommand(command);
  g_board->Queue({});
  return 0;
}
