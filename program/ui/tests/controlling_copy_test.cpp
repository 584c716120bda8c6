// A controlling copy of the real program on an X server of its own, pressed with xdotool: it
// shows the features of the robot's object (the robot copy computes them) and its object
// dialog's Try It plays on the robot; its run stops when it reconnects after a lost link; against
// a robot played by Python it fetches the robot's
// names for the behaviour pages once (a cancelled fetch opens nothing), hands the robot's
// withheld email password back untouched, logs out before its settings drop the link, and a
// snapshot object still waiting for the robot does not block the next one after that.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/main_window/skin_geometry.h"
#include "program/ui/tests/remote_program_fixture.h"

namespace orvo::remote {
namespace {

using namespace testing;
using app::ui::testing::Click;
using app::ui::testing::WaitForWindow;
using app::ui::testing::Xdotool;

using namespace geometry;

// Main window buttons and controls (their middles).
constexpr int kBehaviorSettingsX = 950 + 34, kBehaviorSettingsY = 49 + 12;
constexpr int kModifyX = 547 + 23, kModifyY = 171 + 10;
constexpr int kRunX = 954 + 32, kRunY = 114 + 17;
constexpr int kSightCheckX = 277 + 6, kSightCheckY = 115 + 6;     // 1114
constexpr int kObjectRadioX = 360 + 7, kObjectRadioY = 147 + 7;   // 1136
constexpr int kObjectListX = 417 + 63, kObjectListY = 144 + 46;   // 1077
// The object dialog: View Features... and Try It.
constexpr int kViewFeaturesX = 220 + 60, kViewFeaturesY = 72 + 12;
constexpr int kTryItX = 330 + 40, kTryItY = 172 + 12;

class ControllingCopyTest : public PressedCopyTest {
 protected:

  // The controlling copy's main window once it is up and connected.
  std::string StartController(const std::string& settings = {}) {
    WriteControllerSettings(settings);
    m_controller.Start(s_server->Display(), {});
    if (HasFatalFailure()) return {};
    const std::string window =
        WaitForWindow(*s_server, *m_controller.program, "Orvodesk - [Untitled]", kLimit, "1024x744");
    EXPECT_FALSE(window.empty()) << m_controller.Log();
    if (window.empty()) return {};
    AnswerBox(m_controller, "connected");
    return window;
  }

  std::string WaitFor(const std::string& name) { return PressedCopyTest::WaitFor(m_controller, name); }
  bool Shown(const std::string& name) {
    return !Xdotool(*s_server, "search --onlyvisible --name '^" + name + "$'").empty();
  }
};

TEST_F(ControllingCopyTest, ShowsTheFeaturesOfTheRobotsObjectAndItsTryItPlaysOnTheRobot) {
  ::mkdir(m_robot.home.File("objects").c_str(), 0755);
  std::filesystem::copy_file(ORVO_TESTDATA_DIR "/images/box.png", m_robot.home.File("objects/box.png"));
  WriteFileText(m_robot.home.File("objects/orvolib.ini"),
                "[ImageLibrary]\r\nEntryCount=1\r\nNextID=2\r\nNewestFirst=1\r\n"
                "Entry0=Box|objects\\box.png|0||30.000|Centimeters|0|Box ahoy\r\n");
  const std::string output = m_robot.runtime.File("sound.raw");
  StartRobot(RobotStart{.environment = {{"ORVO_SYNTHETIC_CAMERA", "pattern=bars;fps=10"},
                                        {"ORVO_SOUND_OUTPUT", "file:FILE=" + output + ",FORMAT=raw"}}});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitUntil([&] {
    return ReadFileText(m_robot.home.File("objects/orvolib.ini")).find("Entry0=Box|objects\\box.png|1|") !=
           std::string::npos;
  })) << "the robot did not train its object\n" << m_robot.Log();
  const std::string window = StartController();
  if (HasFatalFailure() || window.empty()) return;
  // The robot's library is listed here: the object's picture came as a thumbnail.
  ASSERT_TRUE(WaitUntil([&] {
    return !CommandOutput("ls " + m_controller.home.File("imgcache") + "/*/*.bmp 2>/dev/null").empty();
  })) << m_controller.Log();

  // Sight on an object, the robot's object chosen in the list (opened, and its first item taken
  // once the list has the focus): Modify opens it.
  Click(*s_server, window, kSightCheckX, kSightCheckY);
  Click(*s_server, window, kObjectRadioX, kObjectRadioY);
  Click(*s_server, window, kObjectListX, kObjectListY);
  ASSERT_TRUE(WaitUntil([&] {
    const std::string shown =
        Xdotool(*s_server, "search --onlyvisible --pid " + std::to_string(m_controller.program->Pid()));
    return std::count(shown.begin(), shown.end(), '\n') >= 2;
  })) << "the object list did not open";
  Xdotool(*s_server, "key Return");
  Click(*s_server, window, kModifyX, kModifyY);
  const std::string dialog = WaitFor("Modify Object");
  ASSERT_FALSE(dialog.empty()) << "no Modify Object dialog\n" << m_controller.Log();

  Click(*s_server, dialog, kViewFeaturesX, kViewFeaturesY);
  const std::string features = WaitFor("View Object");
  EXPECT_FALSE(features.empty()) << "the robot's features were not shown\n"
                                 << m_controller.Log() << "\nrobot:\n" << m_robot.Log();
  if (!features.empty()) {
    Key(features, "Escape");
    EXPECT_TRUE(Gone(features));
  }

  // Try It speaks the object's phrase on the robot.
  Click(*s_server, dialog, kTryItX, kTryItY);
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(output) && std::filesystem::file_size(output) > 0; }))
      << "nothing was played on the robot\n" << m_robot.Log();
  Key(dialog, "Escape");
  EXPECT_TRUE(Gone(dialog));
}

// Run on the controlling copy runs the set on the robot too; when the link to the robot is lost,
// the copy's reconnecting (a change of mode) stops its own run.
TEST_F(ControllingCopyTest, ALostLinkStopsTheRunOfTheControllingCopy) {
  StartRobot(0);
  if (HasFatalFailure()) return;
  const std::string set = m_controller.home.File("wake.rbt");
  WriteFileText(set, "[Behaviors]\r\nVersion=7\r\n[Behavior 1]\r\nName=Wake\r\nConditionTime=1\r\nTimeHours=7\r\n"
                     "TimeMinutes=30\r\nTimeModifier=0\r\nTimeRepeatInterval=86400\r\nPlaySpeakPhrase=Wake up\r\n"
                     "ActionPlay=1\r\n");
  WriteControllerSettings();
  m_controller.Start(s_server->Display(), {}, {set});
  if (HasFatalFailure()) return;
  const std::string window =
      WaitForWindow(*s_server, *m_controller.program, "Orvodesk - [Untitled]", kLimit, "1024x744");
  ASSERT_FALSE(window.empty()) << m_controller.Log();
  AnswerBox(m_controller, "connected");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitUntil([&] { return Xdotool(*s_server, "getwindowname " + window).find("wake") != std::string::npos; }))
      << "the set was not opened\n" << m_controller.Log();
  Click(*s_server, window, kRunX, kRunY);
  ASSERT_TRUE(WaitUntil([&] { return m_robot.Logged("Start running behaviors"); })) << m_robot.Log();
  ASSERT_TRUE(m_controller.Logged("Start running behaviors")) << m_controller.Log();

  // The robot is gone without a word (a robot that ends normally stops the run with RP_STOP).
  ASSERT_TRUE(m_robot.program->Signal(SIGKILL));
  ASSERT_TRUE(m_robot.program->WaitFor(kEndLimit));
  m_robot.program.reset();
  EXPECT_TRUE(WaitUntil([&] { return m_controller.Logged("Auto-retrying remote control connection to 127.0.0.1"); }))
      << m_controller.Log();
  EXPECT_TRUE(WaitUntil([&] { return m_controller.Logged("Stop running behaviors"); })) << m_controller.Log();
}

// The robot played by Python (remote_peer.py settings-robot) reports what the controlling copy
// sent it.
class ControllingCopyWithPeerTest : public ControllingCopyTest {
 protected:
  void SetUp() override {
    ControllingCopyTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_peer = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", REMOTE_PEER_SCRIPT, "settings-robot"}, std::map<std::string, std::string>{},
        m_peerOutput.File("out"), m_peerOutput.File("err"));
    ASSERT_TRUE(WaitUntil([&] { return Printed().find('\n') != std::string::npos; })) << ReadFileText(m_peerOutput.File("err"));
    m_port = std::atoi(Printed().c_str());
  }

  std::string Printed() const { return ReadFileText(m_peerOutput.File("out")); }
  // The peer's lines after its port.
  std::vector<std::string> Received() const {
    std::vector<std::string> lines;
    std::istringstream text(Printed());
    std::string line;
    std::getline(text, line);
    while (std::getline(text, line)) lines.push_back(line);
    return lines;
  }
  bool PeerPrinted(const std::string& line, std::size_t times = 1) {
    return WaitUntil([&] {
      const auto lines = Received();
      return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line)) >= times;
    });
  }

  TempDir m_peerOutput;
  std::unique_ptr<ChildProcess> m_peer;
};

TEST_F(ControllingCopyWithPeerTest, KeepsWhatTheUserDidNotChangeAndLogsOutBeforeItsSettingsDropTheLink) {
  const std::string window = StartController("PreferredDistanceUnits=3\r\n");
  if (HasFatalFailure() || window.empty()) return;
  ASSERT_TRUE(PeerPrinted("login"));

  // Behavior Settings fetches the robot's voices and compressors first; cancelled, nothing opens.
  Click(*s_server, window, kBehaviorSettingsX, kBehaviorSettingsY);
  const std::string retrieving = WaitFor("Retrieving Settings");
  EXPECT_FALSE(retrieving.empty()) << "the robot's names were not fetched before the sheet\n" << m_controller.Log();
  if (!retrieving.empty()) {
    EXPECT_TRUE(PeerPrinted("compressors-request"));
    Key(retrieving, "Escape");
    EXPECT_TRUE(Gone(retrieving));
  } else if (const std::string opened = WaitFor("Behavior Settings"); !opened.empty()) {
    Key(opened, "Escape");  // the sheet opened without the robot's names: closed, the test goes on
    EXPECT_TRUE(Gone(opened));
  }
  EXPECT_FALSE(Shown("Behavior Settings"));

  // A snapshot object waits for the robot's save result, which never comes.
  Click(*s_server, window, kSnapshotX, kSnapshotY);
  const std::string capture = WaitFor("Capture Object");
  ASSERT_FALSE(capture.empty()) << m_controller.Log();
  Click(*s_server, capture, kDistanceX, kDistanceY);
  Xdotool(*s_server, "type --delay 20 200");
  Key(capture, "Return");
  EXPECT_TRUE(Gone(capture));
  EXPECT_TRUE(WaitUntil([&] { return Printed().find("save-snapshot ") != std::string::npos; })) << Printed();

  // The robot's settings: its email password is withheld ("*"); the Email page is shown and
  // left alone, and the network connection reset.
  Click(*s_server, window, kSettingsX, kSettingsY);
  const std::string sheet = WaitFor("Orvodesk Settings");
  ASSERT_FALSE(sheet.empty()) << "no Settings window\n" << m_controller.Log();
  Click(*s_server, sheet, kEmailTabX, kTabY);
  Click(*s_server, sheet, kRemoteTabX, kTabY);
  Click(*s_server, sheet, kPageX + kResetX, kPageY + kResetY);
  Key(sheet, "Return");
  EXPECT_TRUE(Gone(sheet));
  AnswerBox(m_controller, "connected again");
  ASSERT_TRUE(PeerPrinted("login", 2));
  const std::vector<std::string> received = Received();
  const auto at = [&](const std::string& line) {
    return std::find(received.begin(), received.end(), line) - received.begin();
  };
  EXPECT_NE(std::find(received.begin(), received.end(), "email-password *"), received.end()) << Printed();
  EXPECT_EQ(std::find(received.begin(), received.end(), "email-password "), received.end()) << Printed();
  EXPECT_LT(at("settings-end"), at("logout")) << Printed();
  EXPECT_EQ(std::count(received.begin(), received.end(), "closed"), 0) << "the link dropped without a logout\n"
                                                                       << Printed();

  // The snapshot object that waited went with the old link: a new snapshot is asked for.
  Click(*s_server, window, kSnapshotX, kSnapshotY);
  EXPECT_TRUE(PeerPrinted("snapshot-request", 2)) << Printed();
  const std::string again = WaitFor("Capture Object");
  ASSERT_FALSE(again.empty()) << m_controller.Log();
  Key(again, "Escape");
  EXPECT_TRUE(Gone(again));
}

}  // namespace
}  // namespace orvo::remote
