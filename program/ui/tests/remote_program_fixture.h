#pragma once
// Shared by the tests of real copies of the program over remote control: a copy with a program
// folder, a runtime folder and motor boards of its own; a robot copy listening on a port of its
// choosing; the Python controller written from the protocol alone; a message box of a copy on
// the X server answered with Return.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/password_digest.h"
#include "program/ui/tests/program_fixture.h"
#include "program/ui/tests/x_server.h"
#include "platform/tests/temp_dir.h"
#include "sim/motor_board_simulator.h"

namespace orvo::remote::testing {

using app::ui::testing::ChildProcess;
using app::ui::testing::CommandOutput;
using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;
using namespace std::chrono_literals;

// Generous: sanitizer builds on a loaded machine start slowly.
inline constexpr auto kLimit = 150s;
inline constexpr auto kEndLimit = 60s;
inline constexpr const char* kPassword = "wheels";
inline constexpr const char* kListening = "Listening for incoming remote control requests on port ";

inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = kLimit) {
  return app::ui::testing::WaitUntil(condition, limit);
}

// One copy of the program with a program folder, a runtime folder and motor boards of its own.
struct Copy {
  TempDir home;
  TempDir runtime;
  std::unique_ptr<sim::MotorBoardSimulator> boards;
  std::unique_ptr<ChildProcess> program;

  // The program with `extra` in its environment and `arguments` on its command line.
  void Start(const std::string& display, std::map<std::string, std::string> extra,
             const std::vector<std::string>& arguments = {}) {
    ::chmod(runtime.Path().c_str(), 0700);
    std::string error;
    boards = sim::MotorBoardSimulator::Start({}, &error);
    ASSERT_NE(boards, nullptr) << error;
    auto environment = app::ui::testing::ProgramEnvironment(display, boards->PortPath(), home.Path(), runtime.Path());
    for (auto& [key, value] : extra) environment[key] = value;
    std::vector<std::string> command{ORVO_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    program = std::make_unique<ChildProcess>(command, environment);
    ASSERT_TRUE(program->Started());
  }

  // SIGTERM and a clean end.
  void End() {
    if (!program) return;
    program->Signal(SIGTERM);
    const std::optional<int> status = program->WaitFor(kEndLimit);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    program.reset();
  }

  std::string Log() const { return ReadFileText(home.File("orvo.log")); }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
  std::size_t TimesLogged(const std::string& text) const {
    const std::string log = Log();
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  bool WheelsTurning() const {
    return boards->Bus().Axis(0)->active.velocity != 0 || boards->Bus().Axis(1)->active.velocity != 0;
  }
};

// How a robot copy starts beyond its remote-control settings.
struct RobotStart {
  int jpegCompress = 0;
  std::string settings;  // more lines of its orvo.ini ("Key=value\r\n" each)
  std::map<std::string, std::string> environment{{"ORVO_SYNTHETIC_CAMERA", "pattern=bars;fps=10"}};
  bool offscreen = true;  // else on the X server, where the test can press its buttons
};

class RemoteProgramTest : public app::ui::testing::ProgramFixture {
 protected:
  void TearDown() override {
    m_controller.End();
    m_robot.End();
  }

  // The controlling copy's settings: a controller of the robot copy on this port, with the
  // password's digest (or none), and `more` lines.
  void WriteControllerSettings(const std::string& more = {}, bool withPassword = true) {
    WriteFileText(m_controller.home.File("orvo.ini"),
                  "[orvo]\r\nRCType=2\r\nRCServerIP=127.0.0.1\r\nRCPort=" + std::to_string(m_port) +
                      "\r\nRCPassword=" + (withPassword ? app::DigestPassword(kPassword) : "") + "\r\n" + more);
  }

  // The robot copy, listening for a controller with the password on a port of its choosing
  // (RCPort 0), which it logs: m_port once it listens.
  void StartRobot(const RobotStart& start) {
    WriteFileText(m_robot.home.File("orvo.ini"),
                  "[orvo]\r\nRCType=1\r\nRCPort=0\r\nRCPassword=" + app::DigestPassword(kPassword) +
                      "\r\nCameraTransmitView=1\r\nCameraJPEGCompress=" + std::to_string(start.jpegCompress) +
                      "\r\nCameraJPEGQuality=90\r\n" + start.settings);
    const std::size_t before = m_robot.Log().size();  // of an earlier copy
    auto environment = start.environment;
    if (start.offscreen) environment["QT_QPA_PLATFORM"] = "offscreen";
    m_robot.Start(s_server->Display(), environment);
    if (HasFatalFailure()) return;
    std::string log;
    ASSERT_TRUE(WaitUntil([&] {
      log = m_robot.Log();
      return log.find(kListening, before) != std::string::npos;
    })) << "the robot copy does not listen\n" << log;
    m_port = std::atoi(log.c_str() + log.find(kListening, before) + std::string(kListening).size());
    ASSERT_GT(m_port, 0) << log;
  }
  // The port the robot copy listens on since it listened last (RCPort 0: a new one each time).
  void FollowRobotPort() {
    const std::string log = m_robot.Log();
    const std::size_t last = log.rfind(kListening);
    if (last != std::string::npos) m_port = std::atoi(log.c_str() + last + std::string(kListening).size());
  }
  void StartRobot(int jpegCompress) { StartRobot(RobotStart{.jpegCompress = jpegCompress}); }

  // Runs the Python controller in `mode` against the robot; what it printed, once it ended well.
  std::string RunController(const std::string& mode, const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments{"/usr/bin/python3", REMOTE_PEER_SCRIPT, mode, std::to_string(m_port),
                                       app::DigestPassword(kPassword)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    TempDir output;
    ChildProcess peer(arguments, {}, output.File("out"), output.File("err"));
    const std::optional<int> status = peer.WaitFor(2 * kLimit);
    const std::string printed = ReadFileText(output.File("out"));
    EXPECT_TRUE(status) << "the controller did not end";
    if (status) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << printed << ReadFileText(output.File("err"));
    }
    return printed;
  }

  // Answers a message box of `copy` on the X server with Return, until it is gone (a key that
  // comes before the box takes the focus is lost).
  void AnswerBox(Copy& copy, const char* what) {
    const std::string display = "DISPLAY=" + s_server->Display() + " ";
    const std::string box = app::ui::testing::WaitForWindow(*s_server, *copy.program, "Orvodesk", kLimit);
    ASSERT_FALSE(box.empty()) << "no message box: " << what << "\n" << copy.Log();
    ASSERT_TRUE(WaitUntil([&] {
      if (CommandOutput(display + "xwininfo -id " + box + " 2>/dev/null").find("IsViewable") == std::string::npos) {
        return true;
      }
      CommandOutput(display + "xdotool windowfocus --sync " + box + " key Return 2>/dev/null");
      return false;
    })) << "the message box stays: " << what;
  }

  int m_port = 0;
  Copy m_robot;
  Copy m_controller;
};

// Where a test presses: the middles of the main window's buttons and of the Settings sheet's
// tabs and controls (a page's control lies at the page's origin plus its rectangle), and the
// Capture Object dialog's distance.
namespace geometry {
inline constexpr int kSettingsX = 175 + 21, kSettingsY = 28 + 21;
inline constexpr int kSnapshotX = 547 + 23, kSnapshotY = 144 + 10;
inline constexpr int kPageX = 13, kPageY = 36;
inline constexpr int kTabY = 24;
inline constexpr int kSightTabX = 38, kSoundTabX = 168, kRemoteTabX = 258, kEmailTabX = 346;
inline constexpr int kResetX = 16 + 8, kResetY = 190 + 10;  // "Reset the network connection now."
inline constexpr int kDistanceX = 110 + 40, kDistanceY = 106 + 11;
}  // namespace geometry

// Copies on the X server pressed with xdotool (skipped without it).
class PressedCopyTest : public RemoteProgramTest {
 protected:
  void SetUp() override {
    RemoteProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (CommandOutput("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is missing (scripts/install-deps)";
  }

  std::string WaitFor(Copy& copy, const std::string& name) {
    return app::ui::testing::WaitForWindow(*s_server, *copy.program, name, kLimit);
  }
  // True once the window is no longer shown.
  bool Gone(const std::string& window) {
    return WaitUntil([&] {
      return CommandOutput("DISPLAY=" + s_server->Display() + " xwininfo -id " + window + " 2>/dev/null")
                 .find("IsViewable") == std::string::npos;
    });
  }
  void Key(const std::string& window, const std::string& keys) {
    app::ui::testing::Xdotool(*s_server, "windowfocus --sync " + window + " key --clearmodifiers " + keys);
  }
};

// What the Python peer printed, by the first word of its lines.
inline std::multimap<std::string, std::string> ReadReport(const std::string& text) {
  std::multimap<std::string, std::string> report;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto blank = line.find(' ');
    report.emplace(line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1));
  }
  return report;
}

}  // namespace orvo::remote::testing
