// A robot copy of the real program, its camera on the simulated room, and a controlling PC: a
// Python peer written from the protocol alone, then a second copy of the program on an X server
// of its own, pressed with xdotool. Either adds an object from the robot's camera, and the robot
// saves, trains and lists it.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/main_window/skin_geometry.h"
#include "app/password_digest.h"
#include "email/tests/server_process.h"
#include "program/ui/tests/program_fixture.h"
#include "program/ui/tests/x_server.h"
#include "platform/tests/temp_dir.h"
#include "sim/motor_board_simulator.h"
#include "sim/world/world_options.h"
#include "sim/world/world_service.h"

namespace orvo::app::ui {
namespace {

using platform::testing::ReadFileText;
using platform::testing::WriteFileText;
using testing::ChildProcess;
using testing::CommandOutput;
using testing::FileExists;
using testing::WaitUntil;
using namespace std::chrono_literals;

constexpr auto kLimit = 120s;

class OrvoRemoteLibraryTest : public testing::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    sim::world::WorldCommandLine room;
    room.worldFile = ORVO_DEFAULT_WORLD;
    room.socketPath = m_runtime.File("camera.sock");
    m_world = sim::world::StartWorld(room, m_simulator->Bus(), error);
    ASSERT_NE(m_world, nullptr) << error;
    ::mkdir(m_home.File("objects").c_str(), 0755);
  }
  void TearDown() override {
    if (m_program) {
      m_program->Signal(SIGTERM);
      const std::optional<int> status = m_program->WaitFor(60s);
      ASSERT_TRUE(status) << "the program did not end";
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    }
    m_program.reset();
    m_world.reset();
  }

  // The robot copy: the room's vision camera, listening for a controller with `digest` on
  // `port`, offscreen (`offscreen`) or on the X server.
  void StartRobot(unsigned port, const std::string& digest, bool offscreen) {
    WriteFileText(m_home.File("orvo.ini"),
                  "[orvo]\r\nCameraUseSpecifc=1\r\nCameraName=Simulated Camera (vision)\r\n"
                  "CameraResolutionPreset=3\r\nPreferredDistanceUnits=3\r\nRCType=1\r\nRCPort=" +
                      std::to_string(port) + "\r\nRCPassword=" + digest + "\r\n");
    auto environment = testing::ProgramEnvironment(s_server->Display(), m_simulator->PortPath(), m_home.Path(),
                                                   m_runtime.Path());
    environment["ORVO_SIM_CAMERA"] = m_world->SocketPath();
    if (offscreen) environment["QT_QPA_PLATFORM"] = "offscreen";
    m_program = std::make_unique<ChildProcess>(std::vector<std::string>{ORVO_PROGRAM}, environment);
  }

  // The robot's index holds the object Remote, trained; its picture is the saved BMP file.
  void ExpectRemoteObjectTrained() {
    EXPECT_TRUE(WaitUntil([&] {
      return ReadFileText(m_home.File("objects/orvolib.ini")).find("Entry0=Remote|objects\\Remote.bmp|1|") !=
             std::string::npos;
    }, kLimit)) << ReadFileText(m_home.File("objects/orvolib.ini")) << ReadFileText(m_home.File("orvo.log"));
    ASSERT_TRUE(FileExists(m_home.File("objects/Remote.bmp")));
    EXPECT_EQ(ReadFileText(m_home.File("objects/Remote.bmp")).substr(0, 2), "BM");
  }

  std::unique_ptr<sim::world::WorldService> m_world;
  std::unique_ptr<ChildProcess> m_program;
};

TEST_F(OrvoRemoteLibraryTest, AControllerAddsAnObjectFromTheRobotsCameraAndTheRobotTrainsIt) {
  const auto port = static_cast<unsigned>(email::testing::FreeLoopbackPort());
  const std::string digest = DigestPassword("pw");
  StartRobot(port, digest, false);
  ASSERT_FALSE(testing::WaitForWindow(*s_server, *m_program, "Orvodesk - [Untitled]", kLimit).empty());

  ChildProcess controller({"/usr/bin/python3", LIBRARY_PEER_SCRIPT, "add-snapshot", std::to_string(port), digest},
                          {});
  const std::optional<int> status = controller.WaitFor(kLimit * 2);
  ASSERT_TRUE(status) << "the controller did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;

  ExpectRemoteObjectTrained();
  if (HasFatalFailure()) return;
  // The robot made its library identity once and kept it.
  EXPECT_NE(ReadFileText(m_home.File("orvo.ini")).find("RCServerGUID="), std::string::npos);
}

// The room's brownish floor in the vision pane of a window (the window's own colours are bluish
// or grey, and a controlling copy has no camera of its own).
int RoomPixels(const testing::Screenshot& shot) {
  int count = 0;
  if (shot.pixels.empty()) return count;
  for (int y = kVisionView.y + 2; y < kVisionView.Bottom() - 2; ++y) {
    for (int x = kVisionView.x + 2; x < kVisionView.Right() - 2; ++x) {
      const unsigned char* p = shot.At(x, y);
      count += p[0] > 100 && p[0] < 200 && p[0] > p[2] + 15 && p[1] > p[2] + 5 ? 1 : 0;
    }
  }
  return count;
}

// A second copy of the program controls the robot copy: Snapshot there shows the robot's
// picture in Capture Object; the object named there is saved, listed and trained by the robot.
TEST_F(OrvoRemoteLibraryTest, AControllingCopyAddsAnObjectByTheRobotsSnapshot) {
  if (CommandOutput("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is missing (scripts/install-deps)";
  const auto port = static_cast<unsigned>(email::testing::FreeLoopbackPort());
  const std::string digest = DigestPassword("pw");
  // The robot offscreen: every window on the X server is the controlling copy's.
  StartRobot(port, digest, true);
  ASSERT_TRUE(WaitUntil([&] {
    return ReadFileText(m_home.File("orvo.log")).find("Listening for incoming remote control requests on port") !=
           std::string::npos;
  }, kLimit)) << "the robot copy does not listen\n" << ReadFileText(m_home.File("orvo.log"));

  platform::testing::TempDir home;
  platform::testing::TempDir runtime;
  ::chmod(runtime.Path().c_str(), 0700);
  std::string error;
  const auto boards = sim::MotorBoardSimulator::Start({}, &error);
  ASSERT_NE(boards, nullptr) << error;
  WriteFileText(home.File("orvo.ini"), "[orvo]\r\nPreferredDistanceUnits=3\r\nRCType=2\r\nRCServerIP=127.0.0.1"
                                       "\r\nRCPort=" + std::to_string(port) + "\r\nRCPassword=" + digest + "\r\n");
  // The controlling PC has an object library of its own, which the robot's (never saved, so
  // without an index file) replaces while it is connected.
  ::mkdir(home.File("objects").c_str(), 0755);
  WriteFileText(home.File("objects/local.png"), ReadFileText(ORVO_TESTDATA_DIR "/images/box.png"));
  const std::string ownIndex =
      "[ImageLibrary]\r\nEntryCount=1\r\nNextID=2\r\nNewestFirst=1\r\n"
      "Entry0=Local|objects\\local.png|0|sounds\\Local.wav|130.000|Centimeters|0|Local\r\n";
  WriteFileText(home.File("objects/orvolib.ini"), ownIndex);
  ChildProcess controller({ORVO_PROGRAM},
                          testing::ProgramEnvironment(s_server->Display(), boards->PortPath(), home.Path(),
                                                      runtime.Path()));
  const auto xdo = [&](const std::string& arguments) { return testing::Xdotool(*s_server, arguments); };
  const std::string window = testing::WaitForWindow(*s_server, controller, "Orvodesk - [Untitled]", kLimit, "1024x744");
  ASSERT_FALSE(window.empty()) << ReadFileText(home.File("orvo.log"));
  // The box telling that the link is up, answered with Return until it is gone.
  const std::string box = testing::WaitForWindow(*s_server, controller, "Orvodesk", kLimit);
  ASSERT_FALSE(box.empty()) << "no message box\n" << ReadFileText(home.File("orvo.log"));
  ASSERT_TRUE(WaitUntil([&] {
    if (CommandOutput("DISPLAY=" + s_server->Display() + " xwininfo -id " + box + " 2>/dev/null")
            .find("IsViewable") == std::string::npos) {
      return true;
    }
    xdo("windowfocus --sync " + box + " key Return");
    return false;
  }, kLimit)) << "the message box stays";
  // The robot listed its (empty) library: the controlling copy opened the robot's cache.
  ASSERT_TRUE(WaitUntil([&] { return !CommandOutput("ls " + home.File("imgcache") + " 2>/dev/null").empty(); },
                        kLimit))
      << ReadFileText(home.File("orvo.log"));

  // The Snapshot button (its middle).
  testing::Click(*s_server, window, 547 + 23, 144 + 10);
  const std::string dialog = testing::WaitForWindow(*s_server, controller, "Capture Object", kLimit);
  ASSERT_FALSE(dialog.empty()) << "no Capture Object dialog\n"
                               << ReadFileText(home.File("orvo.log")) << ReadFileText(m_home.File("orvo.log"));
  // The still in the controlling copy's pane is the robot's picture of the room.
  EXPECT_GT(RoomPixels(testing::Capture(*s_server, window)), 1000) << "the robot's picture is not shown";
  xdo("windowfocus --sync " + dialog);
  xdo("key --clearmodifiers ctrl+a");
  xdo("type --delay 20 Remote");
  testing::Click(*s_server, dialog, 110 + 40, 106 + 11);  // Distance
  xdo("type --delay 20 200");
  xdo("key Return");

  ExpectRemoteObjectTrained();
  if (HasFatalFailure()) return;
  EXPECT_NE(ReadFileText(m_home.File("objects/orvolib.ini")).find("|200.000|"), std::string::npos);
  // Only the new object went to the robot; the controlling PC's own library is untouched and
  // got no picture: the object lives on the robot.
  EXPECT_NE(ReadFileText(m_home.File("objects/orvolib.ini")).find("EntryCount=1\r\n"), std::string::npos)
      << ReadFileText(m_home.File("objects/orvolib.ini"));
  EXPECT_EQ(ReadFileText(m_home.File("objects/orvolib.ini")).find("Local"), std::string::npos);
  EXPECT_EQ(ReadFileText(home.File("objects/orvolib.ini")), ownIndex);
  EXPECT_FALSE(FileExists(home.File("objects/Remote.bmp")));
  // The controlling PC's copy of the robot's index has it too.
  EXPECT_NE(CommandOutput("cat " + home.File("imgcache") + "/*/library.ini").find("Entry0=Remote|"), std::string::npos);

  controller.Signal(SIGTERM);
  const std::optional<int> status = controller.WaitFor(60s);
  ASSERT_TRUE(status) << "the controlling copy did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

}  // namespace
}  // namespace orvo::app::ui
