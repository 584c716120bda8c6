// The real program `orvo` on an X server of its own, with a fresh program folder and the
// motor-board simulator of this process as its serial port: it shows its window and runs the
// control loop, SIGTERM closes it cleanly with the motors off (a message box open or not),
// losing the display still switches them off, and a second copy hands its file to the first,
// says so and exits; a file on the command line that is no regular file is refused with a
// message; a robot's servers answer while a start-up message waits; refused values of
// config.txt reach the log. Its options are answered without any display.

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/control/tests/motor_commands.h"
#include "email/tests/server_process.h"
#include "program/ui/tests/program_fixture.h"
#include "program/ui/tests/x_server.h"
#include "platform/md5.h"
#include "platform/tests/temp_dir.h"
#include "platform/unique_fd.h"
#include "sim/motor_board_simulator.h"
#include "sim/wire_protocol.h"

namespace orvo::app::ui {
namespace {

using platform::testing::ReadFileText;
using platform::testing::ScopedWorkingDir;
using platform::testing::WriteFileText;
using platform::testing::TempDir;
using testing::ChildProcess;
using testing::CommandOutput;
using testing::FileExists;
using testing::XServer;
using namespace std::chrono_literals;

// Generous: a sanitizer build on a loaded machine starts slowly.
constexpr auto kStartLimit = 90s;
constexpr auto kEndLimit = 60s;
// A signal ends the program within seconds, whatever is open.
constexpr auto kSignalEndLimit = 15s;

class OrvoProgramTest : public testing::ProgramFixture {
 protected:
  std::map<std::string, std::string> Environment(const XServer& server = *s_server) const {
    auto environment = testing::ProgramEnvironment(server.Display(), m_simulator->PortPath(), m_home.Path(),
                                                   m_runtime.Path());
    // A camera, as on the robot: without one the start-up warns in a message box
    // ("Warning: no cameras found.") before it opens the behaviour file.
    environment["ORVO_SYNTHETIC_CAMERA"] = "1";
    return environment;
  }

  std::unique_ptr<ChildProcess> Start(std::vector<std::string> arguments = {},
                                      const XServer& server = *s_server, const std::string& errorFile = {}) {
    arguments.insert(arguments.begin(), ORVO_PROGRAM);
    return std::make_unique<ChildProcess>(arguments, Environment(server), std::string(), errorFile);
  }

  // A top-level window of that name once it is mapped ("0x..."), polled until the limit.
  std::string WaitForWindow(ChildProcess& program, const std::string& name, const std::string& size,
                            const XServer& server = *s_server) {
    return testing::WaitForWindow(server, program, name, kStartLimit, size);
  }

  // The X window of the main window once it is mapped ("0x..."), polled until the limit.
  std::string WaitForMainWindow(ChildProcess& program, const XServer& server = *s_server) {
    return WaitForWindow(program, "Orvodesk - [Untitled]", "1024x744", server);
  }

  static void ExpectCleanExit(std::optional<int> status) {
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;
    if (WIFEXITED(*status)) {
      EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
  }

  // The simulator's commands of one kind to one board.
  std::vector<sim::LoggedCommand> Commands(int address, std::uint8_t opcode) const {
    std::vector<sim::LoggedCommand> found;
    for (const sim::LoggedCommand& entry : m_simulator->Bus().CommandLog()) {
      if (entry.address == address && entry.opcode == opcode) found.push_back(entry);
    }
    return found;
  }

  // Both boards were activated, then the control steps read the odometry again and again.
  void ExpectControlLoopRunning() {
    // Each step reads both wheels; 100 steps are a second at the default period.
    ASSERT_TRUE(m_simulator->WaitForReplies(400, kStartLimit));
    for (int board : {0, 1}) {
      for (std::uint8_t opcode : {sim::wire::kGetVersion, sim::wire::kReset,
                                  sim::wire::kGetSignalStatus}) {
        EXPECT_FALSE(Commands(board, opcode).empty()) << board << " " << int{opcode};
      }
    }
    const std::vector<sim::LoggedCommand> reads = Commands(0, sim::wire::kGetCommandedPosition);
    ASSERT_GE(reads.size(), 20u);
    std::vector<std::uint64_t> gaps;
    for (std::size_t i = 1; i < reads.size(); ++i) gaps.push_back(reads[i].timeMs - reads[i - 1].timeMs);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    EXPECT_GE(gaps[gaps.size() / 2], 5u) << "steps ran back to back";
  }

  // The last thing each board was told switched its motor off, once; no step read after it.
  void ExpectMotorsOffOnce() {
    const std::vector<sim::LoggedCommand> log = m_simulator->Bus().CommandLog();
    for (int board : {0, 1}) {
      SCOPED_TRACE("board " + std::to_string(board));
      EXPECT_EQ(app::testing::MotorsOffCount(log, board), 1);
      EXPECT_EQ(app::testing::LastVelocity(log, board), 0);
      EXPECT_EQ(app::testing::LastMotorCommand(log, board), 0);
      EXPECT_EQ(m_simulator->Bus().Axis(board)->active.velocity, 0);
    }
    const auto lastOff = std::find_if(log.rbegin(), log.rend(), [](const sim::LoggedCommand& entry) {
      return entry.opcode == sim::wire::kSetMotorCommand;
    });
    EXPECT_EQ(std::count_if(log.rbegin(), lastOff, [](const sim::LoggedCommand& entry) {
                return entry.opcode == sim::wire::kGetCommandedPosition;
              }),
              0);
  }
};

TEST_F(OrvoProgramTest, ShowsItsWindowRunsTheControlLoopAndEndsOnSigtermWithTheMotorsOff) {
  WriteFileText(m_home.File("config.txt"), "[hardware]\nlog_move=1\n");  // the hardware log on
  TempDir startFolder;
  std::unique_ptr<ChildProcess> program;
  {
    ScopedWorkingDir startedFrom(startFolder.Path());
    program = Start();
  }
  ASSERT_TRUE(program->Started());
  ASSERT_FALSE(WaitForMainWindow(*program).empty());
  EXPECT_TRUE(FileExists(m_home.File("objects")));
  EXPECT_TRUE(FileExists(m_home.File("behaviors")));
  EXPECT_TRUE(FileExists(m_home.File("orvo.log")));
  ExpectControlLoopRunning();
  ASSERT_TRUE(program->Signal(SIGTERM));
  ExpectCleanExit(program->WaitFor(kEndLimit));
  ExpectMotorsOffOnce();
  // The hardware log is in the program folder from the boards' activation on.
  EXPECT_TRUE(FileExists(m_home.File("hwlog.txt")));
  EXPECT_FALSE(FileExists(startFolder.File("hwlog.txt")));
}

TEST_F(OrvoProgramTest, LosingTheDisplayStillStopsTheControlLoopAndTheMotors) {
  // The window system's library ends the process when its connection breaks, without
  // unwinding the main window.
  auto display = std::make_unique<XServer>();
  ASSERT_TRUE(display->Running());
  auto program = Start({}, *display);
  ASSERT_FALSE(WaitForMainWindow(*program, *display).empty());
  ExpectControlLoopRunning();
  display.reset();
  ASSERT_TRUE(program->WaitFor(kEndLimit));
  ExpectMotorsOffOnce();
}

TEST_F(OrvoProgramTest, SigtermEndsAnOpenMessageBoxAndTheProgramWithTheMotorsOff) {
  // The log file cannot be written (a folder stands in its place): the program says so in a
  // message box at its first log line (here: a second copy's hand-over), and the box must not
  // keep it from ending.
  ASSERT_EQ(::mkdir(m_home.File("orvo.log").c_str(), 0755), 0);
  auto program = Start();
  ASSERT_FALSE(WaitForMainWindow(*program).empty());
  auto second = Start({m_home.File("behaviors/patrol.rbt")});
  ExpectCleanExit(second->WaitFor(kEndLimit));
  ASSERT_FALSE(WaitForWindow(*program, "Orvodesk", "").empty()) << "no message box";
  ASSERT_TRUE(program->Signal(SIGTERM));
  ExpectCleanExit(program->WaitFor(kSignalEndLimit));
  ExpectMotorsOffOnce();
}

// A signal while the objects are trained at start: training stops, the engine goes only after
// it, the program ends cleanly with the motors off, and the index keeps every object.
TEST_F(OrvoProgramTest, SigtermWhileTrainingEndsCleanlyAndKeepsTheIndex) {
  ASSERT_EQ(::mkdir(m_home.File("objects").c_str(), 0755), 0);
  std::string index = "[ImageLibrary]\r\nEntryCount=24\r\nNextID=25\r\nNewestFirst=1\r\n";
  const std::vector<std::string> images = {"graf1.png", "aero1.jpg", "box_in_scene.png", "Blender_Suzanne1.jpg"};
  for (std::size_t i = 0; i < 24; ++i) {
    const std::string& image = images[i % images.size()];
    WriteFileText(m_home.File("objects/" + image), ReadFileText(ORVO_TESTDATA_DIR "/images/" + image));
    const std::string name = "o" + std::to_string(i);
    index += "Entry" + std::to_string(i) + "=" + name + "|objects\\" + image + "|0|sounds\\" + name +
             ".wav|0.000|Centimeters|0|" + name + "\r\n";
  }
  WriteFileText(m_home.File("objects/orvolib.ini"), index);
  auto program = Start();
  ASSERT_FALSE(testing::WaitForWindow(*s_server, *program, "Training, please wait...", kStartLimit).empty());
  ASSERT_TRUE(program->Signal(SIGTERM));
  ExpectCleanExit(program->WaitFor(kEndLimit));
  ExpectMotorsOffOnce();
  EXPECT_EQ(ReadFileText(m_home.File("objects/orvolib.ini")), index);
}

TEST_F(OrvoProgramTest, BehaviorFileOnTheCommandLineIsOpenedAndNamedInTheTitle) {
  const std::string file = m_home.File("patrol.rbt");
  WriteFileText(file, "[Behaviors]\r\nVersion=7\r\n[Behavior 1]\r\nName=Patrol\r\n");
  auto program = Start({file});
  ASSERT_FALSE(WaitForWindow(*program, "Orvodesk - patrol.rbt", "1024x744").empty());
  ASSERT_TRUE(program->Signal(SIGTERM));
  ExpectCleanExit(program->WaitFor(kEndLimit));
}

// A file named on the command line that is no regular file: a pipe nobody writes to, or a device
// that never ends. The window comes up, says why the file cannot be read in a message box, and
// SIGTERM still ends the program at once with the motors off.
TEST_F(OrvoProgramTest, CommandLineFileThatIsNoRegularFileIsRefusedWithoutFreezing) {
  const std::string pipe = m_home.File("waiting.rbt");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& file : {pipe, std::string("/dev/zero")}) {
    SCOPED_TRACE(file);
    auto program = Start({file});
    ASSERT_FALSE(WaitForMainWindow(*program).empty()) << "the window never came up (frozen by the file?)";
    ASSERT_FALSE(WaitForWindow(*program, "Orvodesk", "").empty()) << "no message box";
    EXPECT_NE(ReadFileText(m_home.File("orvo.log")).find("Error reading file " + file + ": not a regular file."),
              std::string::npos);
    // The control loop runs on behind the box: the boards keep being read.
    EXPECT_TRUE(m_simulator->WaitForReplies(m_simulator->RepliesSent() + 200, kStartLimit));
    ASSERT_TRUE(program->Signal(SIGTERM));
    ExpectCleanExit(program->WaitFor(kSignalEndLimit));
    ExpectMotorsOffOnce();
    m_simulator->Bus().ClearCommandLog();
  }
}

TEST_F(OrvoProgramTest, SecondCopyHandsItsFileToTheFirstSaysSoAndExits) {
  auto first = Start();
  ASSERT_FALSE(WaitForMainWindow(*first).empty());
  const std::string file = m_home.File("behaviors/patrol.rbt");
  TempDir output;
  auto second = Start({file}, *s_server, output.File("stderr"));
  ExpectCleanExit(second->WaitFor(kEndLimit));
  EXPECT_FALSE(first->WaitFor(0ms));  // the first copy runs on
  EXPECT_NE(ReadFileText(m_home.File("orvo.log")).find("handed over the behavior file " + file),
            std::string::npos);
  EXPECT_NE(ReadFileText(output.File("stderr")).find("orvo: a copy is already running for the program folder " +
                                                     m_home.Path()),
            std::string::npos);
  ASSERT_TRUE(first->Signal(SIGTERM));
  ExpectCleanExit(first->WaitFor(kEndLimit));
}

// Exactly `size` bytes from a blocking socket that times out after the start limit.
std::string ReceiveExactly(int fd, std::size_t size) {
  const timeval limit{static_cast<time_t>(kStartLimit.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string bytes;
  char c = 0;
  while (bytes.size() < size && ::recv(fd, &c, 1, 0) == 1) bytes.push_back(c);
  return bytes;
}

// A robot whose start shows a message box nobody answers (an object whose picture is missing;
// a robot without a screen has nobody to press OK): its server listens all the same, and a
// controller over remote control, or a program over the text interface, logs in while the box
// is up.
TEST_F(OrvoProgramTest, ARobotIsReachableWhileAStartUpMessageWaitsForOk) {
  ASSERT_EQ(::mkdir(m_home.File("objects").c_str(), 0755), 0);
  WriteFileText(m_home.File("objects/orvolib.ini"),
                "[ImageLibrary]\r\nEntryCount=1\r\nNextID=2\r\nNewestFirst=1\r\n"
                "Entry0=Ball|objects\\missing.bmp|0||0.000|Centimeters|0|\r\n");
  const std::string password = "wheels";
  const std::string digest = platform::MD5HexOf(password + '\0');
  struct Case {
    const char* what;
    int mode;  // RCType
  };
  for (const Case& c : {Case{"remote control", 1}, Case{"text interface", 3}}) {
    SCOPED_TRACE(c.what);
    const int port = email::testing::FreeLoopbackPort();
    ASSERT_GT(port, 0);
    WriteFileText(m_home.File("orvo.ini"), "[orvo]\r\nRCType=" + std::to_string(c.mode) + "\r\nRCPort=" +
                                               std::to_string(port) + "\r\nRCPassword=" + digest + "\r\n");
    auto program = Start();
    ASSERT_FALSE(WaitForWindow(*program, "Orvodesk", "").empty()) << "no message box";
    platform::UniqueFd link = testing::ConnectWhenListening(static_cast<std::uint16_t>(port), *program, kStartLimit);
    ASSERT_TRUE(link) << "nothing listens while the box is up";
    if (c.mode == 1) {
      const std::string text = "20 " + digest + '\0';
      std::string login = {0, 0, 0, 0, static_cast<char>(text.size()), 0, 0, 0};
      login += text;
      ASSERT_EQ(::send(link.Get(), login.data(), login.size(), MSG_NOSIGNAL), static_cast<ssize_t>(login.size()));
      EXPECT_EQ(ReceiveExactly(link.Get(), 8), std::string({3, 0, 0, 0, 0, 0, 0, 0}));  // accepted
    } else {
      const std::string line = "login " + password + "\n";
      ASSERT_EQ(::send(link.Get(), line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
      EXPECT_EQ(ReceiveExactly(link.Get(), 4), "OK\r\n");
    }
    EXPECT_FALSE(WaitForWindow(*program, "Orvodesk", "").empty()) << "the box was answered meanwhile";
    link.Close();
    ASSERT_TRUE(program->Signal(SIGTERM));
    ExpectCleanExit(program->WaitFor(kSignalEndLimit));
  }
}

// Values of config.txt that the robot core refuses as it starts, before the log is open, are in
// the log once it is; boards and line speed refused for their defaults, the robot drives.
TEST_F(OrvoProgramTest, RefusedConfigValuesAreNamedInTheLogAndTheBoardsStillRun) {
  WriteFileText(m_home.File("config.txt"),
                "[hardware]\nwheel_base=0\ndefault_accel=-1\nleft_motor_board=99\nbaud_rate=-1\n");
  auto program = Start();
  ASSERT_FALSE(WaitForMainWindow(*program).empty());
  ExpectControlLoopRunning();
  const std::vector<std::string> lines = {
      "config.txt: [hardware] wheel_base=0 is outside 1 to 500; the default 38 is used.",
      "config.txt: [hardware] default_accel=-1 is outside 1 to 1000; the default 70 is used.",
      "config.txt: [hardware] left_motor_board=99 is outside 0 to 31; the default 1 is used.",
      "config.txt: [hardware] baud_rate=-1 is outside 1200 to 12000000; the default 250000 is used."};
  std::string log;
  EXPECT_TRUE(testing::WaitUntil([&] {
    log = ReadFileText(m_home.File("orvo.log"));
    return std::all_of(lines.begin(), lines.end(), [&](const std::string& line) { return log.find(line) != std::string::npos; });
  }, kStartLimit)) << log;
  ASSERT_TRUE(program->Signal(SIGTERM));
  ExpectCleanExit(program->WaitFor(kEndLimit));
  ExpectMotorsOffOnce();
}

// Without any display: the options are answered before one is needed.
TEST(OrvoProgramOptionsTest, HelpAndUnknownOptionsNeedNoDisplay) {
  struct Case {
    const char* option;
    int exitCode;
    const char* onOutput;  // what standard output starts with
    const char* onError;   // what standard error holds
  };
  const Case cases[] = {
      {"--help", 0, "usage: orvo ", ""},
      {"--bogus", 2, "", "orvo: unknown option '--bogus'\nusage: orvo "},
  };
  TempDir home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    ChildProcess program({ORVO_PROGRAM, c.option},
                         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"},
                          {"ORVO_HOME", home.Path()}},
                         home.File("stdout"), home.File("stderr"));
    const std::optional<int> status = program.WaitFor(kEndLimit);
    ASSERT_TRUE(status && WIFEXITED(*status)) << "ended by a signal or not at all";
    EXPECT_EQ(WEXITSTATUS(*status), c.exitCode);
    const std::string output = ReadFileText(home.File("stdout"));
    const std::string error = ReadFileText(home.File("stderr"));
    EXPECT_EQ(output.rfind(c.onOutput, 0), 0u) << output;
    if (c.onOutput[0] == '\0') {
      EXPECT_EQ(output, "");
    }
    EXPECT_NE(error.find(c.onError), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace orvo::app::ui
