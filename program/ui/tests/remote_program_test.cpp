// Remote control between real copies of the program `orvo`: a robot copy (offscreen, on the
// motor-board simulator and the synthetic camera's colour bars) serves the controller written in
// Python from the protocol alone (view size, views raw and JPEG decoded with Pillow, position,
// relayed log lines; a received set run by the robot's own run engine; the watchdog), and a
// controlling copy on an X server of its own shows the robot's picture
// and relayed lines; killed while it drives, the robot's wheels stop.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window/skin_geometry.h"
#include "app/password_digest.h"
#include "program/ui/tests/program_fixture.h"
#include "program/ui/tests/x_server.h"
#include "platform/tests/temp_dir.h"
#include "sim/motor_board_simulator.h"

namespace orvo::remote {
namespace {

using app::ui::testing::Capture;
using app::ui::testing::ChildProcess;
using app::ui::testing::CommandOutput;
using app::ui::testing::Screenshot;
using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;
using namespace std::chrono_literals;

// Generous: sanitizer builds on a loaded machine start slowly.
constexpr auto kLimit = 150s;
constexpr auto kEndLimit = 60s;
constexpr const char* kPassword = "wheels";

// The synthetic camera's colour bars, left to right.
constexpr int kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                             {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

// The middle of the main window's Forward button (1105).
constexpr int kForwardX = 129 + 13, kForwardY = 638 + 13;

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = kLimit) {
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

  bool WheelsTurning() const {
    return boards->Bus().Axis(0)->active.velocity != 0 || boards->Bus().Axis(1)->active.velocity != 0;
  }
};

class RemoteProgramTest : public app::ui::testing::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
  }

  void TearDown() override {
    m_controller.End();
    m_robot.End();
  }

  // The controlling copy's settings: a controller of the robot copy on this port, with the
  // password's digest (or none).
  void WriteControllerSettings(bool withPassword = true) {
    WriteFileText(m_controller.home.File("orvo.ini"),
                  "[orvo]\r\nRCType=2\r\nRCServerIP=127.0.0.1\r\nRCPort=" + std::to_string(m_port) +
                      "\r\nRCPassword=" + (withPassword ? app::DigestPassword(kPassword) : "") + "\r\n");
  }

  // The robot copy, offscreen, listening for a controller with the password on a port of its
  // choosing (RCPort 0), which it logs: m_port once it listens. `more`: further settings lines.
  void StartRobot(int jpegCompress, const std::string& more = "") {
    WriteFileText(m_robot.home.File("orvo.ini"),
                  "[orvo]\r\nRCType=1\r\nRCPort=0\r\nRCPassword=" + app::DigestPassword(kPassword) +
                      "\r\nCameraTransmitView=1\r\nCameraJPEGCompress=" + std::to_string(jpegCompress) +
                      "\r\nCameraJPEGQuality=90\r\n" + more);
    const std::size_t before = ReadFileText(m_robot.home.File("orvo.log")).size();  // of an earlier copy
    m_robot.Start(s_server->Display(),
                  {{"QT_QPA_PLATFORM", "offscreen"}, {"ORVO_SYNTHETIC_CAMERA", "pattern=bars;fps=10"}});
    if (HasFatalFailure()) return;
    const std::string listening = "Listening for incoming remote control requests on port ";
    std::string log;
    ASSERT_TRUE(WaitUntil([&] {
      log = ReadFileText(m_robot.home.File("orvo.log"));
      return log.find(listening, before) != std::string::npos;
    })) << "the robot copy does not listen\n" << log;
    m_port = std::atoi(log.c_str() + log.find(listening, before) + listening.size());
    ASSERT_GT(m_port, 0) << log;
  }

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

  int m_port = 0;
  Copy m_robot;
  Copy m_controller;
};

// What the Python controller printed, by the first word of its lines.
std::multimap<std::string, std::string> ReadReport(const std::string& text) {
  std::multimap<std::string, std::string> report;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto blank = line.find(' ');
    report.emplace(line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1));
  }
  return report;
}

TEST_F(RemoteProgramTest, RobotCopyServesAControllerWrittenFromTheProtocolAlone) {
  struct Row {
    int jpegCompress;
    const char* kind;
    int tolerance;  // per colour channel: 5 bits a channel raw, lossy JPEG
  };
  for (const Row row : {Row{0, "raw", 12}, Row{1, "jpeg", 48}}) {
    SCOPED_TRACE(row.kind);
    StartRobot(row.jpegCompress);
    if (HasFatalFailure()) return;
    const std::string printed = RunController("watch");

    const auto report = ReadReport(printed);
    ASSERT_EQ(report.count("size"), 1u) << printed;
    const std::string size = report.find("size")->second;
    ASSERT_EQ(report.count("view"), 1u) << printed;
    std::istringstream view(report.find("view")->second);
    std::string kind;
    int width = 0, height = 0;
    view >> kind >> width >> height;
    EXPECT_EQ(kind, row.kind);
    EXPECT_EQ(std::to_string(width) + " " + std::to_string(height), size) << "views of the announced size";
    EXPECT_GT(width, 0);
    for (const auto& bar : kBars) {
      std::string colour;
      view >> colour;
      int r = -1, g = -1, b = -1;
      std::sscanf(colour.c_str(), "%d,%d,%d", &r, &g, &b);
      EXPECT_NEAR(r, bar[0], row.tolerance) << colour;
      EXPECT_NEAR(g, bar[1], row.tolerance) << colour;
      EXPECT_NEAR(b, bar[2], row.tolerance) << colour;
    }
    // The position was reported at login and moved while the controller drove.
    EXPECT_GE(report.count("position"), 2u) << printed;
    // Every relayed line is a line of the robot's own log.
    const std::string log = ReadFileText(m_robot.home.File("orvo.log"));
    bool refusalRelayed = false;
    for (auto [at, end] = report.equal_range("log"); at != end; ++at) {
      refusalRelayed = refusalRelayed || at->second.find("Received a behavior number out of range: 96") != std::string::npos;
    }
    EXPECT_TRUE(refusalRelayed) << printed;
    for (auto [at, end] = report.equal_range("log"); at != end; ++at) {
      EXPECT_NE(log.find(at->second + "\r\n"), std::string::npos) << at->second;
    }
    EXPECT_FALSE(m_robot.WheelsTurning()) << "the controller stopped the drive";
    m_robot.End();
    m_robot.boards.reset();
  }
}

// The view size the robot announces is its vision frame's, the coordinates of its detections,
// also when the views it sends are smaller (a 320 x 240 frame goes out at the view's 240 x 180).
TEST_F(RemoteProgramTest, TheAnnouncedViewSizeIsTheFramesOfTheDetections) {
  StartRobot(0, "CameraResolutionPreset=3\r\n");  // 320 x 240
  if (HasFatalFailure()) return;
  const auto report = ReadReport(RunController("watch"));
  ASSERT_EQ(report.count("size"), 1u);
  EXPECT_EQ(report.find("size")->second, "320 240");
  ASSERT_EQ(report.count("view"), 1u);
  EXPECT_EQ(report.find("view")->second.rfind("raw 240 180 ", 0), 0u) << report.find("view")->second;
}

// The robot's own run engine behind the dispatcher: a received set runs and its end is reported
// and disarms the watchdog; a drive that no packet follows is stopped by the watchdog.
TEST_F(RemoteProgramTest, RobotCopyRunsAReceivedSetAndStopsADriveWhoseControllerFallsSilent) {
  StartRobot(0);
  if (HasFatalFailure()) return;
  TempDir folder;
  const std::string set = folder.File("patrol.rbt");
  WriteFileText(set, "[Behaviors]\r\nVersion=7\r\n[Behavior 1]\r\nName=Patrol\r\n");
  const std::string printed = RunController("run", {set});
  EXPECT_EQ(printed, "completed\nsignal-lost drive\n");
  EXPECT_NE(ReadFileText(m_robot.home.File("orvo.log"))
                .find("Stopping motion and behaviors due to absence of remote control signals"),
            std::string::npos);
  EXPECT_TRUE(WaitUntil([&] { return !m_robot.WheelsTurning(); }, 30s)) << "the robot drives on";
  // The received set was a passing file: nothing of it stays in the program folder.
  EXPECT_FALSE(app::ui::testing::FileExists(m_robot.home.File("$r-temp$.rbt")));
}

// Faulty packets from a logged-in controller are dropped with a log line each (settings outside
// their pages' ranges are not taken); the robot stays up and answers the next request.
TEST_F(RemoteProgramTest, RobotCopyDropsMalformedPacketsAndAnswersOn) {
  StartRobot(0);
  if (HasFatalFailure()) return;
  const std::string printed = RunController("malformed");
  EXPECT_EQ(printed, "completed\n");
  ASSERT_TRUE(WaitUntil([&] {
    return ReadFileText(m_robot.home.File("orvo.log")).find("Remote control host has logged out") != std::string::npos;
  }));
  const std::string log = ReadFileText(m_robot.home.File("orvo.log"));
  for (const char* line : {"Received a malformed remote control packet of type 12 (2 bytes)",
                           "Received a behavior number out of range: 96",
                           "Received a malformed behavior file from the remote system\r\n",
                           "Received an unexpected remote control packet of type 61",
                           "Refused the setting MotionLinearManual=100000 from the remote system: outside 5 to 50",
                           "Refused the setting EmailPollInterval=7233902 from the remote system: outside 1 to 71582"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // The settings saved hold the value within its range and the others as they were.
  const std::string settings = ReadFileText(m_robot.home.File("orvo.ini"));
  for (const char* line : {"MotionAngularManual=45\r\n", "MotionLinearManual=10\r\n", "EmailPollInterval=5\r\n"}) {
    EXPECT_NE(settings.find(line), std::string::npos) << line << "\n" << settings;
  }
  // Both faulty files were refused.
  const std::string refused = "Received a malformed behavior file from the remote system";
  EXPECT_NE(log.find(refused, log.find(refused) + 1), std::string::npos) << log;
  EXPECT_FALSE(m_robot.WheelsTurning());
}

// A controller that logs out while it drives the robot by hand leaves no one to stop it: the
// logout ends the drive.
TEST_F(RemoteProgramTest, ALogoutEndsADriveByHand) {
  StartRobot(0);
  if (HasFatalFailure()) return;
  EXPECT_EQ(RunController("logout-drive"), "logged-out\n");
  EXPECT_TRUE(WaitUntil([&] { return !m_robot.WheelsTurning(); }, 30s))
      << "the robot drives on\n" << ReadFileText(m_robot.home.File("orvo.log"));
  EXPECT_NE(ReadFileText(m_robot.home.File("orvo.log")).find("Remote control host has logged out"), std::string::npos);
}

// A controller runs a set and logs out: the set runs on (a logout is no loss of signal), and
// hosts that come and go without logging in change nothing.
TEST_F(RemoteProgramTest, StrangersOnThePortLeaveARunningSetAlone) {
  StartRobot(0);
  if (HasFatalFailure()) return;
  TempDir folder;
  const std::string set = folder.File("wake.rbt");
  WriteFileText(set, "[Behaviors]\r\nVersion=7\r\n[Behavior 1]\r\nName=Wake\r\nConditionTime=1\r\nTimeHours=7\r\n"
                     "TimeMinutes=30\r\nTimeModifier=0\r\nTimeRepeatInterval=86400\r\nPlaySpeakPhrase=Wake up\r\n"
                     "ActionPlay=1\r\n");
  EXPECT_EQ(RunController("leave-running", {set}), "started\nstrangers\n");
  // The last stranger's departure is logged once the robot has handled it.
  const auto departures = [&] {
    return app::ui::testing::Occurrences(ReadFileText(m_robot.home.File("orvo.log")),
                                         "Remote control host terminated connection");
  };
  EXPECT_TRUE(WaitUntil([&] { return departures() >= 3; })) << ReadFileText(m_robot.home.File("orvo.log"));
  EXPECT_EQ(ReadFileText(m_robot.home.File("orvo.log")).find("Stop running behaviors"), std::string::npos)
      << ReadFileText(m_robot.home.File("orvo.log"));
}

// A controller that asks for the settings many times and leaves at once: none of the answers
// reaches the next host, neither before its login nor after it.
TEST_F(RemoteProgramTest, AnswersToADepartedControllerNeverReachTheNextHost) {
  StartRobot(0);
  if (HasFatalFailure()) return;
  EXPECT_EQ(RunController("leak"), "before-login 0\nfirst 3\n");
}

TEST_F(RemoteProgramTest, ControllingCopyShowsThePictureAndLinesAndTheRobotStopsWhenItDies) {
  if (CommandOutput("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is missing (scripts/install-deps)";
  // The controlling copy connects once at its start: the robot listens first.
  StartRobot(0);
  if (HasFatalFailure()) return;
  WriteControllerSettings();
  m_controller.Start(s_server->Display(), {});
  if (HasFatalFailure()) return;
  const std::string display = "DISPLAY=" + s_server->Display() + " ";
  const std::string window =
      app::ui::testing::WaitForWindow(*s_server, *m_controller.program, "Orvodesk - [Untitled]", kLimit, "1024x744");
  ASSERT_FALSE(window.empty());
  // Answers a message box of the controlling copy with Return, until it is gone (a key that
  // comes before the box takes the focus is lost).
  const auto answerBox = [&](const char* what) {
    const std::string box = app::ui::testing::WaitForWindow(*s_server, *m_controller.program, "Orvodesk", kLimit);
    ASSERT_FALSE(box.empty()) << "no message box: " << what << "\n"
                              << ReadFileText(m_controller.home.File("orvo.log"));
    ASSERT_TRUE(WaitUntil([&] {
      if (CommandOutput(display + "xwininfo -id " + box + " 2>/dev/null").find("IsViewable") == std::string::npos) {
        return true;
      }
      CommandOutput(display + "xdotool windowfocus --sync " + box + " key Return 2>/dev/null");
      return false;
    })) << "the message box stays: " << what;
  };
  answerBox("connected");
  if (HasFatalFailure()) return;

  // The robot's colour bars in the vision pane: yellow on the left half, blue on the right.
  const auto barPixels = [&](const Screenshot& shot, int bar) {
    int count = 0;
    if (shot.pixels.empty()) return count;
    for (int y = app::kVisionView.y + 2; y < app::kVisionView.Bottom() - 2; ++y) {
      for (int x = app::kVisionView.x + 2; x < app::kVisionView.Right() - 2; ++x) {
        const unsigned char* p = shot.At(x, y);
        bool match = true;
        for (int c = 0; c < 3; ++c) match = match && std::abs(int{p[c]} - kBars[bar][c]) < 40;
        count += match ? 1 : 0;
      }
    }
    return count;
  };
  const int barArea = app::kVisionView.width * app::kVisionView.height / 8;
  EXPECT_TRUE(WaitUntil([&] {
    const Screenshot shot = Capture(*s_server, window);
    return barPixels(shot, 1) > barArea / 2 && barPixels(shot, 6) > barArea / 2;
  })) << "no picture of the robot's camera\n" << ReadFileText(m_controller.home.File("orvo.log"))
     << ReadFileText(m_robot.home.File("orvo.log"));

  // The Forward button held down on the controlling copy drives the robot...
  CommandOutput(display + "xdotool mousemove --window " + window + " " + std::to_string(kForwardX) + " " +
                std::to_string(kForwardY) + " mousedown 1 2>/dev/null");
  EXPECT_TRUE(WaitUntil([&] { return m_robot.WheelsTurning(); })) << "the robot did not drive\n"
                                                                 << ReadFileText(m_robot.home.File("orvo.log"));
  // ...until the controlling copy dies: the robot stops its wheels by itself.
  ASSERT_TRUE(m_controller.program->Signal(SIGKILL));
  ASSERT_TRUE(m_controller.program->WaitFor(kEndLimit));
  m_controller.program.reset();
  CommandOutput(display + "xdotool mouseup 1 2>/dev/null");
  EXPECT_TRUE(WaitUntil([&] { return !m_robot.WheelsTurning(); }, 30s)) << "the robot drives on";
  const std::string robotLog = ReadFileText(m_robot.home.File("orvo.log"));
  EXPECT_NE(robotLog.find("Remote control host terminated connection"), std::string::npos);
  // The lines relayed to the controlling copy (shown with the robot's address) are the robot's
  // own. Which lines come is the robot's timing (its login line may be logged before the link
  // counts as established); the Python controller's test asks for one that must come.
  std::istringstream controllerLog(ReadFileText(m_controller.home.File("orvo.log")));
  for (std::string line; std::getline(controllerLog, line);) {
    if (line.rfind("(127.0.0.1) ", 0) == 0) {
      EXPECT_NE(robotLog.find(line.substr(12, line.find('\r') - 12)), std::string::npos) << line;
    }
  }
}


// A controlling copy without the robot's password asks for it; the password typed there logs in
// and is kept, so that the next start does not ask again.
TEST_F(RemoteProgramTest, ThePasswordTypedInTheEnterPasswordDialogIsKept) {
  if (CommandOutput("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is missing (scripts/install-deps)";
  StartRobot(0);
  if (HasFatalFailure()) return;
  WriteControllerSettings(false);
  m_controller.Start(s_server->Display(), {});
  if (HasFatalFailure()) return;
  const std::string display = "DISPLAY=" + s_server->Display() + " ";
  const std::string dialog =
      app::ui::testing::WaitForWindow(*s_server, *m_controller.program, "Enter Password", kLimit);
  ASSERT_FALSE(dialog.empty()) << ReadFileText(m_controller.home.File("orvo.log"));
  CommandOutput(display + "xdotool windowfocus --sync " + dialog + " type --delay 50 " + kPassword + " 2>/dev/null");
  CommandOutput(display + "xdotool windowfocus --sync " + dialog + " key Return 2>/dev/null");
  // Logged in: the Connected box.
  const std::string box = app::ui::testing::WaitForWindow(*s_server, *m_controller.program, "Orvodesk", kLimit);
  ASSERT_FALSE(box.empty()) << ReadFileText(m_controller.home.File("orvo.log"));
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFileText(m_robot.home.File("orvo.log")).find("remote control established") != std::string::npos;
  }));
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFileText(m_controller.home.File("orvo.ini")).find("RCPassword=" + app::DigestPassword(kPassword)) !=
           std::string::npos;
  }, 30s)) << ReadFileText(m_controller.home.File("orvo.ini"));
}

// Run pressed on the controlling copy sends its set to the robot, which runs it too: the robot's
// "Start running behaviors" comes back to the controlling copy as a relayed line; Stop there
// stops the robot's run.
TEST_F(RemoteProgramTest, RunOnTheControllingCopyRunsTheSetOnTheRobot) {
  if (CommandOutput("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is missing (scripts/install-deps)";
  StartRobot(0);
  if (HasFatalFailure()) return;
  WriteControllerSettings();
  // One behaviour that can be armed (a time of day and a phrase) and does not fire in the test.
  const std::string set = m_controller.home.File("wake.rbt");
  WriteFileText(set, "[Behaviors]\r\nVersion=7\r\n[Behavior 1]\r\nName=Wake\r\nConditionTime=1\r\nTimeHours=7\r\n"
                     "TimeMinutes=30\r\nTimeModifier=0\r\nTimeRepeatInterval=86400\r\nPlaySpeakPhrase=Wake up\r\n"
                     "ActionPlay=1\r\n");
  // The controlling copy opens the set named on its command line once it is connected.
  m_controller.Start(s_server->Display(), {}, {set});
  if (HasFatalFailure()) return;
  const std::string display = "DISPLAY=" + s_server->Display() + " ";
  const std::string window =
      app::ui::testing::WaitForWindow(*s_server, *m_controller.program, "Orvodesk - [Untitled]", kLimit, "1024x744");
  ASSERT_FALSE(window.empty());
  const std::string box = app::ui::testing::WaitForWindow(*s_server, *m_controller.program, "Orvodesk", kLimit);
  ASSERT_FALSE(box.empty()) << ReadFileText(m_controller.home.File("orvo.log"));
  ASSERT_TRUE(WaitUntil([&] {
    if (CommandOutput(display + "xwininfo -id " + box + " 2>/dev/null").find("IsViewable") == std::string::npos) {
      return true;
    }
    CommandOutput(display + "xdotool windowfocus --sync " + box + " key Return 2>/dev/null");
    return false;
  })) << "the Connected box stays";
  ASSERT_TRUE(WaitUntil([&] {
    return CommandOutput(display + "xdotool getwindowname " + window + " 2>/dev/null").find("wake") != std::string::npos;
  })) << "the set was not opened\n" << ReadFileText(m_controller.home.File("orvo.log"));

  // The middle of the Run button (1010).
  CommandOutput(display + "xdotool mousemove --window " + window + " " + std::to_string(954 + 32) + " " +
                std::to_string(114 + 17) + " click 1 2>/dev/null");
  const std::string started = "Start running behaviors";
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFileText(m_robot.home.File("orvo.log")).find(started) != std::string::npos;
  })) << "the robot did not run\n" << ReadFileText(m_robot.home.File("orvo.log")) << "\ncontroller:\n"
      << ReadFileText(m_controller.home.File("orvo.log"));
  EXPECT_TRUE(WaitUntil([&] {
    std::istringstream log(ReadFileText(m_controller.home.File("orvo.log")));
    for (std::string line; std::getline(log, line);) {
      if (line.rfind("(127.0.0.1) ", 0) == 0 && line.find(started) != std::string::npos) return true;
    }
    return false;
  })) << "the robot's line was not relayed\n" << ReadFileText(m_controller.home.File("orvo.log"));
  // The robot runs the set it was sent first: its armed behaviour keeps the run going.
  const std::string stopped = "Stop running behaviors";
  EXPECT_EQ(ReadFileText(m_robot.home.File("orvo.log")).find(stopped), std::string::npos)
      << ReadFileText(m_robot.home.File("orvo.log"));
  EXPECT_FALSE(app::ui::testing::FileExists(m_robot.home.File("$r-temp$.rbt")));

  // Stop (1011) on the controlling copy stops the robot's run as well.
  CommandOutput(display + "xdotool mousemove --window " + window + " " + std::to_string(960 + 25) + " " +
                std::to_string(164 + 24) + " click 1 2>/dev/null");
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFileText(m_robot.home.File("orvo.log")).find(stopped) != std::string::npos;
  })) << "the robot runs on\n" << ReadFileText(m_robot.home.File("orvo.log"));
}

}  // namespace
}  // namespace orvo::remote
