// The serial transport against the motor-board simulator on a pseudo-terminal.
#include "robot/drivers/serial_transport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"
#include "robot/drivers/ftdi_ports.h"
#include "robot/drivers/serial_network.h"
#include "robot/drivers/serial_port.h"
#include "robot/drivers/transport_errors.h"
#include "robot/hardware_log.h"
#include "sim/motor_board_simulator.h"

namespace orvo::drivers {
namespace {

using namespace std::chrono_literals;
using Words = std::vector<std::uint16_t>;
using SteadyClock = std::chrono::steady_clock;
using sim::Fault;
using sim::FaultKind;

// Opcodes of the motion processors' commands (axis 0 in the command word's high byte).
constexpr std::uint16_t kSetVelocity = 0x11;
constexpr std::uint16_t kUpdate = 0x1A;
constexpr std::uint16_t kGetCommandedPosition = 0x1D;
constexpr std::uint16_t kGetCommandedVelocity = 0x1E;
constexpr std::uint16_t kReadIO = 0x83;
constexpr std::uint16_t kSetAcceleration = 0x90;
constexpr std::uint16_t kSetProfileMode = 0xA0;
constexpr std::uint16_t kGetSignalStatus = 0xA4;
constexpr std::uint16_t kReadAnalog = 0xEF;

// SetUp opens a port on a simulated bus with boards 0 and 1 and sets up one axis handle for each
// board. Member order matters: m_inFolder takes its path from m_folder, and the simulator is given
// a pointer to m_clock, so the clock must be declared first and outlive it.
class SerialTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_simulator = sim::MotorBoardSimulator::Start({{0, 1}, false, &m_clock});
    ASSERT_NE(m_simulator, nullptr);
    UsePorts(m_simulator->PortPath());
    ASSERT_EQ(OpenPort(250000), transport_error::kOk);
    // Axis records come after OpenPort: without an open port SetupAxisInterface gives kPortSetup,
    // and records from before a reopening are refused.
    ASSERT_EQ(SetupAxisInterface(m_board0, 0, 0), transport_error::kOk);
    ASSERT_EQ(SetupAxisInterface(m_board1, 0, 1), transport_error::kOk);
    robot::HwLogEnable(true);
  }

  void TearDown() override {
    robot::HwLogEnable(false);
    // Runs before the members are destroyed, so the port is closed while the simulator still holds
    // the other end, except in the test that has reset it.
    ClosePort();
    ::unsetenv(kSerialPortsVariable);
  }

  static void UsePorts(const std::string& list) { ::setenv(kSerialPortsVariable, list.c_str(), 1); }

  // The size of `reply` on entry is the number of words expected, which also sets how long the
  // transport waits.
  static std::uint16_t Send(AxisHandle& axis, const Words& command, Words& reply) {
    return SendCommand(*axis.transport, command, reply);
  }

  // The words of a successful exchange; fails the test otherwise.
  static Words Ask(AxisHandle& axis, const Words& command, std::size_t replyWords) {
    Words reply(replyWords, 0xBEEF);
    EXPECT_EQ(Send(axis, command, reply), transport_error::kOk);
    return reply;
  }

  // True once received bytes wait on the port.
  static bool WaitForInput(std::chrono::milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    int waiting = 0;
    // Polls the count of unread bytes without reading them, so the transport still finds them on
    // the line. A failing ioctl ends the loop with `waiting` at 0 and gives false.
    while (::ioctl(PortHandle(), FIONREAD, &waiting) == 0 && waiting == 0) {
      if (SteadyClock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return waiting > 0;
  }

  // The texts of the hardware log's lines, without their time stamps.
  std::vector<std::string> LogLines() const {
    std::istringstream log(platform::testing::ReadFileText(m_folder.File("hwlog.txt")));
    std::vector<std::string> lines;
    // The time stamp takes 24 characters; substr throws on a shorter line, so a line without a
    // stamp ends the test with an exception.
    for (std::string line; std::getline(log, line);) lines.push_back(line.substr(24));
    return lines;
  }

  platform::testing::TempDir m_folder;
  platform::testing::ScopedWorkingDir m_inFolder{m_folder.Path()};
  platform::VirtualClock m_clock;
  std::unique_ptr<sim::MotorBoardSimulator> m_simulator;
  AxisHandle m_board0;
  AxisHandle m_board1;
};

// The two status words differ in bit 0x0040, so a reply from the wrong board would show.
TEST_F(SerialTransportTest, BoardsAnswerByAddress) {
  EXPECT_EQ(Ask(m_board0, {kGetSignalStatus}, 1), Words{0x0420});
  EXPECT_EQ(Ask(m_board1, {kGetSignalStatus}, 1), Words{0x0460});
  const auto log = m_simulator->Bus().CommandLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].address, 0);
  EXPECT_EQ(log[1].address, 1);
  EXPECT_TRUE(log[1].checksumOk);
}

// A terminal with software flow control would swallow 0x11 and 0x13, and one with line-end mapping
// would change 0x0D and 0x0A. The two commands carry the bytes to the boards in both orders; the
// readings further down carry them back in replies.
TEST_F(SerialTransportTest, FlowControlAndLineEndBytesPassUnchanged) {
  // 0x11 and 0x13 are XON and XOFF, 0x0D and 0x0A carriage return and line feed.
  Ask(m_board0, {kSetVelocity, 0x1113, 0x0D0A}, 0);
  Ask(m_board0, {kSetVelocity, 0x0A0D, 0x1311}, 0);
  const auto log = m_simulator->Bus().CommandLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].data, (Words{0x1113, 0x0D0A}));
  EXPECT_EQ(log[1].data, (Words{0x0A0D, 0x1311}));

  m_simulator->Bus().SetAnalog(1, 2, 0x1113);
  m_simulator->Bus().SetDigitalInputs(0, 0x0D0A);
  EXPECT_EQ(Ask(m_board1, {kReadAnalog, 2}, 1), Words{0x1113});
  EXPECT_EQ(Ask(m_board0, {kReadIO, 0}, 1), Words{0x0D0A});
}

TEST_F(SerialTransportTest, LineSettingsReadBackFromThePseudoTerminal) {
  auto line = m_simulator->Line();
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->baud, 250000);
  EXPECT_EQ(line->dataBits, 8);
  EXPECT_EQ(line->stopBits, 2);
  EXPECT_FALSE(line->parityEnabled);
  EXPECT_TRUE(line->raw);
  EXPECT_FALSE(line->softwareFlowControl);
  EXPECT_FALSE(line->hardwareFlowControl);
  // 1 start, 8 data and 2 stop bits make 11.
  EXPECT_EQ(line->BitsPerByte(), 11);

  const auto own = ReadLineSettings(PortHandle());
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->inputBaud, 250000);
  EXPECT_TRUE(own->receiverEnabled);
  EXPECT_TRUE(own->modemLinesIgnored);

  ASSERT_EQ(OpenPort(38400), transport_error::kOk);
  ASSERT_EQ(SetupAxisInterface(m_board0, 0, 0), transport_error::kOk);
  line = m_simulator->Line();
  EXPECT_EQ(line->baud, 38400);
  EXPECT_EQ(line->stopBits, 1);
  EXPECT_EQ(m_board0.transport->stopBits, 1);
}

// 57600 baud is the first rate with two stop bits; 57599 still gets one.
TEST_F(SerialTransportTest, StopBitsFollowTheBaudRate) {
  EXPECT_EQ(StopBitsForBaud(38400), 1);
  EXPECT_EQ(StopBitsForBaud(57599), 1);
  EXPECT_EQ(StopBitsForBaud(57600), 2);
  EXPECT_EQ(StopBitsForBaud(250000), 2);
}

TEST_F(SerialTransportTest, ChecksumErrorsAreResentThreeTimes) {
  m_simulator->Bus().SetAnalog(0, 1, 4321);
  // The fault spoils three replies, so the first send and two resends fail and the third resend is
  // answered: 1 + 3 = 4 logged commands and three retry lines.
  m_simulator->Bus().InjectFault({FaultKind::BadChecksum, 0, kReadAnalog, 3, 0});
  EXPECT_EQ(Ask(m_board0, {kReadAnalog, 1}, 1), Words{4321});
  EXPECT_EQ(m_simulator->Bus().CommandLog().size(), 4u);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Retry attempt 1 from checksum error!",
                                                  "Retry attempt 2 from checksum error!",
                                                  "Retry attempt 3 from checksum error!"}));
}

TEST_F(SerialTransportTest, FourthBadReplyGivesTheChecksumErrorAndTheNextExchangeStartsAfresh) {
  // Four spoiled replies use up the first send and all three resends. `reply` keeps its filler, so
  // a failed exchange hands out no words.
  m_simulator->Bus().InjectFault({FaultKind::BadChecksum, 1, std::nullopt, 4, 0});
  Words reply(2, 0xBEEF);
  EXPECT_EQ(Send(m_board1, {kGetCommandedPosition}, reply), transport_error::kChecksum);
  EXPECT_EQ(reply, (Words{0xBEEF, 0xBEEF}));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Retry attempt 1 from checksum error!",
                                                  "Retry attempt 2 from checksum error!",
                                                  "Retry attempt 3 from checksum error!",
                                                  "Check sum error in send!"}));

  // With three more spoiled replies the exchange succeeds only if the retry count starts from zero
  // again. The command log then holds 4 + 4 = 8 entries.
  m_simulator->Bus().InjectFault({FaultKind::BadChecksum, 1, std::nullopt, 3, 0});
  EXPECT_EQ(Send(m_board1, {kGetCommandedPosition}, reply), transport_error::kOk);
  EXPECT_EQ(m_simulator->Bus().CommandLog().size(), 8u);
}

// After a reply with a wrong checksum its late tail (four zero bytes: status 0, checksum 0,
// word 0, a valid frame) is still coming. The resend waits until the line is quiet, so the tail
// is dropped and the answer to the resend is the board's: it used to read the tail instead and
// report success with word 0.
TEST_F(SerialTransportTest, ResendWaitsUntilTheTailOfTheBadReplyIsOver) {
  m_simulator->Bus().SetAnalog(0, 2, 4321);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    m_simulator->Bus().InjectFault({FaultKind::LateTail, 0, kReadAnalog, 1, 4});
    EXPECT_EQ(Ask(m_board0, {kReadAnalog, 2}, 1), Words{4321});
  }
  // Each of the three runs takes one send and one resend, 3 x 2 = 6.
  EXPECT_EQ(m_simulator->Bus().CommandLog().size(), 6u);
}

TEST_F(SerialTransportTest, NoReplyTimesOutWithinTheBound) {
  // Two reply words: 6 bytes, so at most 100 ms + 6 x 10 ms.
  m_simulator->Bus().InjectFault({FaultKind::NoReply, 0, std::nullopt, 1, 0});
  Words reply(2, 0xBEEF);
  const auto start = SteadyClock::now();
  // The fault covers one command, so a resend would be answered and give kOk: the expected code
  // shows that silence, unlike a bad checksum, is not resent.
  EXPECT_EQ(Send(m_board0, {kGetCommandedPosition}, reply), transport_error::kReplyLength);
  const auto elapsed = SteadyClock::now() - start;
  EXPECT_GE(elapsed, 160ms);
  EXPECT_LT(elapsed, 160ms + 150ms);  // room for a loaded machine
  EXPECT_EQ(reply, (Words{0xBEEF, 0xBEEF}));
}

struct FailureCase {
  const char* name;
  Fault fault;
  std::uint16_t code;
  const char* logLine;  // the hardware log's line, or null for none
};

TEST_F(SerialTransportTest, DamagedOrMissingRepliesAreReported) {
  const FailureCase cases[] = {
      {"truncated", {FaultKind::TruncatedReply, 1, std::nullopt, 1, 1},
       transport_error::kReplyLength, nullptr},
      {"board absent", {FaultKind::BoardAbsent, 1, std::nullopt, 1, 0},
       transport_error::kReplyLength, nullptr},
      {"error status", {FaultKind::ErrorStatus, 1, std::nullopt, 1, 5},
       transport_error::kProcessorStatus, "Motion processor error 5 on board 1, command 0x001E"},
  };
  for (const auto& c : cases) {
    m_simulator->Bus().InjectFault(c.fault);
    Words reply(2, 0xBEEF);
    EXPECT_EQ(Send(m_board1, {kGetCommandedVelocity}, reply), c.code) << c.name;
    EXPECT_EQ(reply, (Words{0xBEEF, 0xBEEF})) << c.name;  // never half-filled
    const auto lines = LogLines();
    if (c.logLine != nullptr) {
      ASSERT_FALSE(lines.empty()) << c.name;
      EXPECT_EQ(lines.back(), c.logLine) << c.name;
    }
    // The fault is used up by now; a plain exchange shows that remains of the damaged one do not
    // disturb it. The velocity is 0 because no profile was set.
    EXPECT_EQ(Ask(m_board1, {kGetCommandedVelocity}, 2), (Words{0, 0})) << c.name;
  }
}

TEST_F(SerialTransportTest, StrayAndLateBytesNeverAnswerTheNextRequest) {
  m_simulator->Bus().SetAnalog(0, 0, 0x1111);
  m_simulator->Bus().SetAnalog(0, 1, 0x2222);

  // Extra bytes come with the first reply, which must still be read correctly; the second request
  // must get its own value and not the leftovers.
  m_simulator->Bus().InjectFault({FaultKind::ExtraBytes, 0, std::nullopt, 1, 4});
  EXPECT_EQ(Ask(m_board0, {kReadAnalog, 0}, 1), Words{0x1111});
  EXPECT_EQ(Ask(m_board0, {kReadAnalog, 1}, 1), Words{0x2222});

  // The reply to channel 0 comes after the transport gave up (100 + 4 x 10 ms); it then waits
  // on the line when channel 1 is asked for, a request of the same length.
  m_simulator->Bus().InjectFault({FaultKind::LateReply, 0, std::nullopt, 1, 250});
  // Taken before the send: if the late reply were already counted here, WaitForReplies would wait
  // for one more and run into its 5 s limit.
  const std::uint64_t repliesBefore = m_simulator->RepliesSent();
  Words reply(1, 0xBEEF);
  EXPECT_EQ(Send(m_board0, {kReadAnalog, 0}, reply), transport_error::kReplyLength);
  ASSERT_TRUE(m_simulator->WaitForReplies(repliesBefore + 1, 5s));
  // A pseudo-terminal hands bytes on asynchronously: wait until they are readable here.
  ASSERT_TRUE(WaitForInput(5s));
  // If the waiting input were not dropped first, this would read 0x1111, a well-formed reply to
  // the wrong channel.
  EXPECT_EQ(Ask(m_board0, {kReadAnalog, 1}, 1), Words{0x2222});
}

TEST_F(SerialTransportTest, RecordsOfAClosedOrReopenedPortAreRefused) {
  Words reply(1);
  ASSERT_EQ(ClosePort(), transport_error::kOk);
  EXPECT_EQ(PortHandle(), -1);
  EXPECT_EQ(Send(m_board0, {kGetSignalStatus}, reply), transport_error::kPortNotOpen);
  AxisHandle fresh;
  EXPECT_EQ(SetupAxisInterface(fresh, 0, 0), transport_error::kPortSetup);
  // Send dereferences the transport pointer, so even a failed setup is expected to leave a record
  // behind, one that is refused as not open.
  EXPECT_EQ(Send(fresh, {kGetSignalStatus}, reply), transport_error::kPortNotOpen);

  ASSERT_EQ(OpenPort(250000), transport_error::kOk);
  // The port is open again, but the record belongs to the earlier opening and stays refused until
  // SetupAxisInterface renews it.
  EXPECT_EQ(Send(m_board0, {kGetSignalStatus}, reply), transport_error::kPortNotOpen);
  ASSERT_EQ(SetupAxisInterface(m_board0, 0, 0), transport_error::kOk);
  EXPECT_EQ(Send(m_board0, {kGetSignalStatus}, reply), transport_error::kOk);

  EXPECT_EQ(Send(m_board0, {}, reply), transport_error::kWriteIncomplete);
  EXPECT_EQ(CloseAxisInterface(m_board0), transport_error::kOk);
  EXPECT_EQ(m_board0.transport, nullptr);
}

TEST_F(SerialTransportTest, OpenPortTakesTheFirstPortThatIsFreeAndATerminal) {
  auto busy = sim::MotorBoardSimulator::Start({});
  ASSERT_NE(busy, nullptr);
  // flock locks belong to the open file description, so `holder` conflicts with a later open even
  // within this process and can play another program. It must live until OpenPort has run.
  platform::UniqueFd holder(::open(busy->PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);  // another program uses it
  platform::testing::WriteFileText(m_folder.File("plain-file"), "");

  UsePorts("/dev/no-such-port:" + m_folder.File("plain-file") + ":" + busy->PortPath() + ":" +
           m_simulator->PortPath());
  // SetUp left this same simulator port open and locked, so OpenPort has to let go of it before it
  // can lock it again.
  ASSERT_EQ(OpenPort(250000), transport_error::kOk);
  EXPECT_EQ(CurrentPort()->name, m_simulator->PortPath());

  // The open port is this process's alone.
  platform::UniqueFd other(::open(m_simulator->PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  EXPECT_NE(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);

  UsePorts("");
  // A failed OpenPort also leaves the earlier port closed, hence the handle of -1.
  EXPECT_EQ(OpenPort(250000), transport_error::kPortSetup);
  EXPECT_EQ(PortHandle(), -1);
}

TEST_F(SerialTransportTest, SerialNetworkOpensAndClosesThePort) {
  // SetUp has already opened the port, so it is closed first for IsOpen to start as false. Open
  // and Close return true for a failure.
  ClosePort();
  SerialNetwork network(250000);
  EXPECT_FALSE(network.IsOpen());
  EXPECT_FALSE(network.Open());  // false: no failure
  EXPECT_TRUE(network.IsOpen());
  EXPECT_FALSE(network.Close());
  EXPECT_FALSE(network.IsOpen());
  UsePorts("");
  EXPECT_TRUE(network.Open());
}

TEST_F(SerialTransportTest, ThreadsExchangingAtOnceGetTheirOwnReplies) {
  constexpr int kThreads = 4;
  for (int channel = 0; channel < kThreads; ++channel) {
    // Channels 0 and 2 are on board 0, 1 and 3 on board 1, with the values 1000 to 1003, so a
    // swapped reply would show as a wrong value.
    m_simulator->Bus().SetAnalog(channel % 2, channel, static_cast<std::uint16_t>(1000 + channel));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int channel = 0; channel < kThreads; ++channel) {
    // `channel` is captured by value because the loop changes it while the thread runs; the rest
    // is shared and outlives the threads, which are joined below.
    threads.emplace_back([&, channel] {
      AxisHandle& board = channel % 2 == 0 ? m_board0 : m_board1;
      for (int i = 0; i < 50; ++i) {
        Words reply(1);
        if (Send(board, {kReadAnalog, static_cast<std::uint16_t>(channel)}, reply) !=
                transport_error::kOk ||
            reply[0] != 1000 + channel) {
          ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(SerialTransportTest, AHungUpLineIsAReadFailure) {
  m_simulator->Bus().InjectFault({FaultKind::LateReply, 0, std::nullopt, 1, 5000});
  std::uint16_t code = 0;
  std::thread exchange([&] {
    Words reply(2);
    code = Send(m_board0, {kGetCommandedPosition}, reply);
  });
  while (m_simulator->Bus().CommandLog().empty()) std::this_thread::yield();
  // Two reply words time out after 160 ms, so the reset has to come within that bound; later, the
  // code would be kReplyLength. The loop above makes sure that the request has reached the boards.
  m_simulator.reset();  // the boards' side of the line goes away mid-exchange
  exchange.join();
  EXPECT_EQ(code, transport_error::kReadFailed);
}

TEST_F(SerialTransportTest, CommandsDriveTheSimulatedAxis) {
  // 1 count/cycle^2 up to 20 counts/cycle; the profile takes effect at Update.
  Ask(m_board1, {kSetProfileMode, 1}, 0);
  // A 16.16 value goes high word first: {1, 0} is 1.0 and {20, 0} is 20.0.
  Ask(m_board1, {kSetAcceleration, 1, 0}, 0);
  Ask(m_board1, {kSetVelocity, 20, 0}, 0);
  m_clock.AdvanceMs(30);
  EXPECT_EQ(Ask(m_board1, {kGetCommandedVelocity}, 2), (Words{0, 0}));
  Ask(m_board1, {kUpdate}, 0);
  m_clock.AdvanceMs(3);  // 20 cycles
  EXPECT_EQ(Ask(m_board1, {kGetCommandedVelocity}, 2), (Words{20, 0}));
  // The velocity rises by 1 a cycle and the position adds it up: 1 + 2 + ... + 20 = 210 counts,
  // read as one 32-bit number.
  EXPECT_EQ(Ask(m_board1, {kGetCommandedPosition}, 2), (Words{0, 210}));
}

TEST_F(SerialTransportTest, WireTimeEmulationTakesAtLeastTheLineTime) {
  // Real time is measured here, not the virtual clock. 50 exchanges of 440 us take at least 22 ms;
  // there is no upper limit, as a loaded machine may take longer.
  m_simulator->SetWireTimeEmulation(true);
  // 4 request and 6 reply bytes of 11 bits at 250000 baud: 440 us an exchange.
  const auto start = SteadyClock::now();
  for (int i = 0; i < 50; ++i) Ask(m_board0, {kGetCommandedPosition}, 2);
  EXPECT_GE(SteadyClock::now() - start, 50 * 440us);
}

}  // namespace
}  // namespace orvo::drivers
