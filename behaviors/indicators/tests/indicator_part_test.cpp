// The indicators, toggles, help and manual drive with the recording control host, scripted
// prompts and recording connections; the manual drive also against the motion action and a
// robot core over the motor-board simulator.

#include "behaviors/indicators/indicator_part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "app/app_log.h"
#include "app/indicators/help_topics.h"
#include "behaviors/indicators/motion_status_poster.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/main_dlg.h"
#include "app/main_window/main_window_layout.h"
#include "app/main_window/skin_geometry.h"
#include "app/remote_packet_types.h"
#include "app/setting.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/recording_packet_sink.h"
#include "app/tests/scripted_prompts.h"
#include "behaviors/motion_action.h"
#include "platform/little_endian.h"
#include "platform/plain_loop_dispatcher.h"
#include "platform/tests/temp_dir.h"
#include "robot/bump_detector.h"
#include "robot/robot_status_text.h"
#include "robot/tests/robot_rig.h"
#include "vision/obstacle_detector.h"

namespace orvo::app {
namespace {

using testing::RecordedPacket;
using testing::RecordingControlHost;
using testing::RecordingPacketSink;
using testing::ScriptedPrompts;

// Stands in for the real viewer. A path is recorded before the answer is given, so a page that
// fails to open still appears in `pages`. Only the presence of a path in `missing` counts; the
// mapped bool is not read.
class RecordingHelp final : public HelpViewer {
 public:
  bool ShowPage(const std::string& path) override {
    pages.push_back(path);
    return missing.count(path) == 0;
  }
  std::vector<std::string> pages;
  std::map<std::string, bool> missing;
};

// Keeps the order of the output calls as text, so a test can compare the whole history at once.
class RecordingSound final : public SoundPart {
 public:
  void OpenOutput() override { calls.push_back("open"); }
  void CloseOutput() override { calls.push_back("close"); }
  std::vector<std::string> calls;
};

// Reads the drive mask out of an RP_DRIVE packet: four bytes, little-endian. For another size it
// returns all ones, which equals no mask the tests expect, so nothing is read past the end of a
// short packet. EXPECT is used because a fatal ASSERT cannot stand in a function that returns a
// value.
std::uint32_t DriveMask(const RecordedPacket& packet) {
  EXPECT_EQ(packet.type, RP_DRIVE);
  EXPECT_EQ(packet.data.size(), 4u);
  return packet.data.size() == 4 ? platform::LoadLe32(packet.data.data()) : 0xFFFFFFFF;
}

// Builds the part with a real CMainDlg around it, so that a test can enter either through the part
// or through the window's own events and commands.
class IndicatorPartTest : public ::testing::Test {
 protected:
  IndicatorPartTest() : m_host(MainWindowLayout()) {}
  ~IndicatorPartTest() override {
    // The part goes first, while the window it is attached to still exists; implicit destruction
    // would take the dialog first. The setting and log state is shared by the whole process and
    // would otherwise carry over into the next test. It is reset here because m_folder is
    // destroyed only after this body.
    m_part.reset();
    m_dialog.reset();
    CSetting::SetIniFile("", "");
    LogSetEnabled(false);
    LogSetFile("");
  }

  // The part and the window need each other, so the order matters: the part is constructed without
  // a window, its address goes into the dialog's parts, the dialog is initialised, and only then
  // is the window attached. Default services mean no robot, no motion action and no sound. The
  // returned reference lasts until the next Build or the teardown.
  CIndicatorPart& Build(IndicatorServices services = {}) {
    m_part = std::make_unique<CIndicatorPart>(
        IndicatorEnvironment{m_host, m_prompts, m_dispatcher, m_help, "/pages"},
        std::move(services));
    MainWindowParts parts{};
    parts.indicators = m_part.get();
    m_dialog = std::make_unique<CMainDlg>(
        MainDlgEnvironment{m_host, m_host, m_prompts, m_dispatcher, m_folder.Path(), false}, parts,
        "");
    EXPECT_TRUE(m_dialog->OnInitDialog());
    m_part->AttachWindow(m_dialog.get());
    return *m_part;
  }
  // This PC controls a robot: every drive command is an RP_DRIVE packet carrying the mask.
  CIndicatorPart& BuildClient() {
    // No motion action is given, so the packets recorded by m_client are the only trace of a drive
    // command.
    CIndicatorPart& part = Build();
    part.SetClientConnection(&m_client);
    return part;
  }

  platform::testing::TempDir m_folder;
  RecordingControlHost m_host;
  ScriptedPrompts m_prompts;
  platform::PlainLoopDispatcher m_dispatcher;
  RecordingHelp m_help;
  RecordingPacketSink m_client;
  RecordingPacketSink m_server;
  // Declared after the host, prompts, dispatcher and help that both objects are given, so those
  // are constructed earlier and outlive them.
  std::unique_ptr<CIndicatorPart> m_part;
  std::unique_ptr<CMainDlg> m_dialog;
};

// The mask has one bit per direction: right 1, left 2, forward 4, backward 8. Keys and mouse
// buttons keep separate masks, and a command carries the two combined. It goes out only when the
// combination changes.
TEST_F(IndicatorPartTest, KeyAndButtonMasks) {
  CIndicatorPart& part = BuildClient();
  struct Step {
    const char* what;
    enum { kKey, kDown, kUp } kind;
    int focusOrButton;
    int key;
    bool pressed;
    bool consumed;
    std::uint32_t mask;  // the mask now
    bool sent;           // a drive command went out
  };
  // The steps share one part, so each starts from the mask the previous one left. Up gives 4, left
  // makes it 4 | 2 = 6, releasing up leaves 2, the mouse on backward makes 2 | 8 = 10, releasing
  // left leaves 8 and releasing the mouse 0. The bit follows the key and not the focused button:
  // the right arrow on the left button gives 1.
  const Step steps[] = {
      {"up on a drive button", Step::kKey, ids::kDriveForward, kKeyUp, true, true, 4, true},
      {"left as well", Step::kKey, ids::kDriveForward, kKeyLeft, true, true, 6, true},
      {"auto-repeat of up", Step::kKey, ids::kDriveForward, kKeyUp, true, true, 6, false},
      {"release up keeps the turn", Step::kKey, ids::kDriveForward, kKeyUp, false, true, 2, true},
      {"mouse on backward", Step::kDown, ids::kDriveBackward, 0, true, true, 10, true},
      {"mouse on another control", Step::kDown, ids::kRun, 0, true, true, 10, false},
      {"release left", Step::kKey, ids::kDriveBackward, kKeyLeft, false, true, 8, true},
      {"mouse released outside", Step::kUp, ids::kDriveBackward, 0, false, true, 0, true},
      {"focus elsewhere: not taken", Step::kKey, ids::kRun, kKeyDown, true, false, 0, false},
      {"right on the left button", Step::kKey, ids::kDriveLeft, kKeyRight, true, true, 1, true},
      {"release right", Step::kKey, ids::kDriveLeft, kKeyRight, false, true, 0, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Counting from before the step catches both a missing packet and a surplus one, such as a
    // second command on auto-repeat.
    const std::size_t before = m_client.packets.size();
    switch (step.kind) {
      case Step::kKey:
        EXPECT_EQ(part.OnArrowKey(step.focusOrButton, step.key, step.pressed), step.consumed);
        break;
      case Step::kDown: part.DriveButtonDown(step.focusOrButton); break;
      case Step::kUp: part.DriveButtonUp(step.focusOrButton); break;
    }
    EXPECT_EQ(part.KeyMask() | part.ButtonMask(), step.mask);
    // Fatal, because the next check reads the last packet and would otherwise judge one from an
    // earlier step.
    ASSERT_EQ(m_client.packets.size(), before + (step.sent ? 1 : 0));
    if (step.sent) {
      EXPECT_EQ(DriveMask(m_client.packets.back()), step.mask);
    }
  }
}

// A key on a disabled drive button is reported as not consumed, and no command leaves the PC.
TEST_F(IndicatorPartTest, DisabledDriveButtonsTakeNoKeys) {
  CIndicatorPart& part = BuildClient();
  m_host.Enable(ids::kDriveForward, false);
  EXPECT_FALSE(part.OnArrowKey(ids::kDriveForward, kKeyUp, true));
  EXPECT_TRUE(m_client.packets.empty());
}

// Losing the focus drops only the held keys, while deactivating the window drops keys and buttons.
// The mask runs 4, then 6 with the mouse on left, 2 once the focus is gone, 10 with the down key,
// and 0 after the deactivation.
TEST_F(IndicatorPartTest, HeldKeyEndsWhenFocusOrWindowIsLost) {
  CIndicatorPart& part = BuildClient();
  ASSERT_TRUE(part.OnArrowKey(ids::kDriveForward, kKeyUp, true));
  part.DriveButtonDown(ids::kDriveLeft);
  // The focus leaves the drive buttons: the key's release will never reach them.
  m_dialog->OnDriveFocusLost();
  EXPECT_EQ(part.KeyMask(), 0u);
  EXPECT_EQ(DriveMask(m_client.packets.back()), 2u);  // the mouse still holds its button
  part.OnArrowKey(ids::kDriveLeft, kKeyDown, true);
  m_dialog->OnDeactivate();
  EXPECT_EQ(part.KeyMask() | part.ButtonMask(), 0u);
  EXPECT_EQ(DriveMask(m_client.packets.back()), 0u);
  // Nothing held: nothing more is sent.
  const std::size_t count = m_client.packets.size();
  // Both events may arrive again with nothing held. The mask stays 0, so neither may repeat the
  // stop command.
  m_dialog->OnDeactivate();
  m_dialog->OnDriveFocusLost();
  EXPECT_EQ(m_client.packets.size(), count);
}

TEST_F(IndicatorPartTest, PositionIsShownAndSent) {
  CIndicatorPart& part = Build();
  part.SetServerConnection(&m_server);
  part.ShowRobotPosition(12.25, -3.0);
  // 12.25 is exact in binary and thus a true tie at one decimal; the expected text takes the even
  // digit, 12.2.
  EXPECT_EQ(m_host.GetText(ids::kPositionX), "12.2");
  EXPECT_EQ(m_host.GetText(ids::kPositionY), "-3.0");
  ASSERT_EQ(m_server.packets.size(), 1u);
  ASSERT_EQ(m_server.packets[0].type, RP_POSITION);
  ASSERT_EQ(m_server.packets[0].data.size(), 16u);
  // The payload is two little-endian doubles, x at byte 0 and y at byte 8, in full precision and
  // not rounded like the text.
  EXPECT_EQ(platform::LoadLeDouble(m_server.packets[0].data.data()), 12.25);
  EXPECT_EQ(platform::LoadLeDouble(m_server.packets[0].data.data() + 8), -3.0);
  // Unchanged: nothing; a change too small for the text is still sent.
  part.ShowRobotPosition(12.25, -3.0);
  EXPECT_EQ(m_server.packets.size(), 1u);
  part.ShowRobotPosition(12.29, -3.0);
  ASSERT_EQ(m_server.packets.size(), 2u);
  EXPECT_EQ(platform::LoadLeDouble(m_server.packets[1].data.data()), 12.29);
  // A controlling PC logs in: the unchanged values go once more.
  part.ForceIndicators();
  part.ShowRobotPosition(12.29, -3.0);
  // The force lasts for one refresh: the first call after ForceIndicators sends the third packet,
  // and the next one with the same values sends nothing.
  EXPECT_EQ(m_server.packets.size(), 3u);
  part.ShowRobotPosition(12.29, -3.0);
  EXPECT_EQ(m_server.packets.size(), 3u);
}

TEST_F(IndicatorPartTest, BatteryIsShownSentAndClamped) {
  CIndicatorPart& part = Build();
  part.SetServerConnection(&m_server);
  part.ShowBatteryStatus(0.75, true);
  EXPECT_EQ(m_dialog->ShownBatteryLevel(), 0.75);
  EXPECT_TRUE(m_dialog->ShownCharging());
  ASSERT_EQ(m_server.packets.size(), 1u);
  // The reference is used only up to the next send, since adding a packet may move the stored
  // ones.
  const RecordedPacket& packet = m_server.packets[0];
  ASSERT_EQ(packet.type, RP_BATTERY);
  ASSERT_EQ(packet.data.size(), 16u);
  // The 16 bytes are the level as a double, the charging flag as a 32-bit number at byte 8, and
  // four zero bytes that fill up the rest.
  EXPECT_EQ(platform::LoadLeDouble(packet.data.data()), 0.75);
  EXPECT_EQ(platform::LoadLe32(packet.data.data() + 8), 1u);
  EXPECT_EQ(platform::LoadLe32(packet.data.data() + 12), 0u);
  part.ShowBatteryStatus(0.75, true);
  EXPECT_EQ(m_server.packets.size(), 1u);
  part.ForceIndicators();
  part.ShowBatteryStatus(0.75, true);
  EXPECT_EQ(m_server.packets.size(), 2u);

  // A peer's level outside the gauge.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Finite levels go to the nearer end, 3.5 to 1 and -2 to 0, but infinity becomes 0 and not 1, so
  // finiteness has to be tested before clamping. The 0.5 in front of infinity matters: if infinity
  // were ignored, the display would stay at 0.5 and the last row would fail.
  const std::pair<double, double> levels[] = {{3.5, 1.0}, {-2.0, 0.0}, {nan, 0.0}, {0.5, 0.5},
                                              {std::numeric_limits<double>::infinity(), 0.0}};
  for (const auto& [given, shown] : levels) {
    SCOPED_TRACE(given);
    part.ShowBatteryStatus(given, false);
    EXPECT_EQ(m_dialog->ShownBatteryLevel(), shown);
  }
}

TEST_F(IndicatorPartTest, UnknownBatteryShowsEmpty) {
  robot::testing::RobotRig rig;
  ASSERT_TRUE(rig.Ready());
  IndicatorServices services;
  services.robot = &rig.Robot();
  CIndicatorPart& part = Build(services);
  // A visible level and charging sign are set first, so the empty display below can only come from
  // the update.
  m_dialog->SetShownBattery(0.6, true);
  double level = 0.0;
  bool charging = false;
  // Guards the premise: if the rig already had a reading, the test would check the ordinary path
  // instead.
  ASSERT_FALSE(rig.Robot().GetBattery(&level, &charging));  // no reading yet
  part.UpdateBatteryStatus();
  EXPECT_EQ(m_dialog->ShownBatteryLevel(), 0.0);
  EXPECT_FALSE(m_dialog->ShownCharging());
}

// Goes through the window's commands, which reach the toggles only because AttachWindow registered
// them. A user's click changes the window, the setting and the peer together.
TEST_F(IndicatorPartTest, TogglesSwitchTheModelTheSettingAndThePeer) {
  RecordingSound sound;
  int trainings = 0;
  IndicatorServices services;
  services.sound = &sound;
  services.trainUntrainedObjects = [&trainings] { ++trainings; };
  CIndicatorPart& part = Build(services);
  part.SetServerConnection(&m_server);
  ASSERT_TRUE(m_dialog->SoundOn());
  m_dialog->OnCommand(ids::kSoundToggle);
  EXPECT_FALSE(m_dialog->SoundOn());
  EXPECT_TRUE(m_host.GetCheck(ids::kSoundToggle));  // pressed while off
  EXPECT_EQ(sound.calls, std::vector<std::string>{"close"});
  ASSERT_EQ(m_server.packets.size(), 1u);
  EXPECT_EQ(m_server.packets[0].type, RP_SOUND_STATE);
  EXPECT_EQ(platform::LoadLe32(m_server.packets[0].data.data()), 0u);
  // The setting was saved: a fresh window reads it.
  EXPECT_NE(platform::testing::ReadFileText(m_dialog->SettingsFile()).find("RecognitionPlaySound=0"),
            std::string::npos);

  m_dialog->OnCommand(ids::kRecognitionToggle);
  EXPECT_FALSE(m_dialog->RecognitionOn());
  EXPECT_TRUE(m_host.GetCheck(ids::kRecognitionToggle));
  // The training callback runs when recognition is switched off and again, below, when recognition
  // becomes required.
  EXPECT_EQ(trainings, 1);
  EXPECT_EQ(m_server.packets.back().type, RP_RECOGNITION_STATE);
  part.SetRecognitionRequired(true);
  EXPECT_EQ(trainings, 2);

  // A received state switches without sending back.
  const std::size_t sent = m_server.packets.size();
  // Sound is off at this point, so the call makes a real change and the unchanged packet count
  // proves that the state is not echoed to its sender.
  part.SetSoundEnabled(true);
  EXPECT_TRUE(m_dialog->SoundOn());
  EXPECT_FALSE(m_host.GetCheck(ids::kSoundToggle));
  EXPECT_EQ(m_server.packets.size(), sent);
}

// The Help command opens the default page. WinHelp takes 0x20000 plus a number and finds the page
// from it: 297 leads to 1030.html, 330 to log.html, and 102 falls back to index.html.
TEST_F(IndicatorPartTest, HelpPages) {
  CIndicatorPart& part = Build();
  m_dialog->OnCommand(ids::kHelp);
  part.WinHelp(0x20000 + 297, HELP_CONTEXT);
  part.WinHelp(0x20000 + 330, HELP_CONTEXT);  // the Log page: its guide
  part.WinHelp(0x20000 + 102, HELP_CONTEXT);  // a template without topic or guide: the default page
  EXPECT_EQ(m_help.pages, (std::vector<std::string>{"/pages/index.html", "/pages/1030.html", "/pages/log.html",
                                                    "/pages/index.html"}));
  // A missing page falls back to the default one; without that either, the user is told.
  m_help.pages.clear();
  m_help.missing["/pages/1031.html"] = true;
  part.ShowHelp(1031);
  // Both attempts are recorded in order: the topic's own page first, then the default one after
  // the viewer reported failure.
  EXPECT_EQ(m_help.pages, (std::vector<std::string>{"/pages/1031.html", "/pages/index.html"}));
  m_help.missing["/pages/index.html"] = true;
  // With the default page missing as well, there is nothing left to fall back to, and exactly one
  // box names its full path.
  part.ShowHelp(0);
  ASSERT_EQ(m_prompts.Boxes().size(), 1u);
  EXPECT_EQ(m_prompts.Boxes()[0].text, "Can't find file /pages/index.html.");
}

// Follows a failure the whole way: the key starts the drive through the motion action, the robot
// core ends it, Completed posts the status through the poster, and the indicators show the box
// once the message is pumped.
TEST_F(IndicatorPartTest, ManualDriveEndedByTheChargerShowsItsText) {
  robot::testing::RobotRig rig;
  ASSERT_TRUE(rig.Ready());
  behaviors::ManualDriveSettings page;
  MotionStatusPoster poster(m_dispatcher);
  robot::BumpDetector bumps;
  vision::ObstacleDetector obstacles;
  behaviors::CMotionAction motion(
      poster, page, {&rig.Robot(), &rig.Objects(), &rig.Colors(), &bumps, &obstacles});
  IndicatorServices services;
  services.robot = &rig.Robot();
  services.motion = &motion;
  CIndicatorPart& part = Build(services);

  rig.Bus().SetBattery(1, sim::BatteryModel::Constant(14.0));  // the charger is plugged in
  for (int i = 0; i < 70; ++i) rig.Step();
  ASSERT_TRUE(part.OnArrowKey(ids::kDriveForward, kKeyUp, true));
  rig.Step();
  rig.Step();
  // Exactly one message: a status posted twice for the same drive would open two boxes. Nothing is
  // shown before the pump, since the poster only queues.
  EXPECT_EQ(m_dispatcher.PumpMessages(), 1u);
  ASSERT_EQ(m_prompts.Boxes().size(), 1u);
  EXPECT_EQ(m_prompts.Boxes()[0].text, robot::RobotStatusText(robot::RS_CHARGER_PLUGGED_IN));

  part.OnArrowKey(ids::kDriveForward, kKeyUp, false);
}

// Whether a status is shown depends on a drive being held here. The first collision comes with no
// key down and stays silent; with the key down, preemption and success are still silent and only
// the second collision opens a box.
TEST_F(IndicatorPartTest, MotionStatusWithoutAManualDriveShowsNothing) {
  CIndicatorPart& part = Build();
  part.OnMotionStatus(robot::RS_COLLIDED);
  part.OnArrowKey(ids::kDriveForward, kKeyUp, true);
  part.OnMotionStatus(robot::RS_PREEMPTED);
  part.OnMotionStatus(robot::RS_SUCCESS);
  EXPECT_TRUE(m_prompts.Boxes().empty());
  part.OnMotionStatus(robot::RS_COLLIDED);
  ASSERT_EQ(m_prompts.Boxes().size(), 1u);
  EXPECT_EQ(m_prompts.Boxes()[0].text, robot::RobotStatusText(robot::RS_COLLIDED));
}

// The same status has two destinations. With nothing held here it goes to the controlling PC as
// RP_ROBOT_STATUS, except for a preemption; while a drive key is held here it becomes a local box
// and no packet.
TEST_F(IndicatorPartTest, ARobotsMotionStatusGoesToItsControllerUnlessSomeoneDrivesHere) {
  CIndicatorPart& part = Build();
  part.SetServerConnection(&m_server);
  part.OnMotionStatus(robot::RS_COLLIDED);
  part.OnMotionStatus(robot::RS_PREEMPTED);
  ASSERT_EQ(m_server.packets.size(), 1u);
  EXPECT_EQ(m_server.packets[0].type, RP_ROBOT_STATUS);
  EXPECT_EQ(platform::LoadLe32(m_server.packets[0].data.data()), static_cast<std::uint32_t>(robot::RS_COLLIDED));
  part.OnArrowKey(ids::kDriveForward, kKeyUp, true);
  part.OnMotionStatus(robot::RS_COLLIDED);
  // Still one packet, so neither the key press nor the second collision went to the controlling
  // PC.
  EXPECT_EQ(m_server.packets.size(), 1u);
  EXPECT_EQ(m_prompts.Boxes().size(), 1u);
  part.OnArrowKey(ids::kDriveForward, kKeyUp, false);
}

}  // namespace
}  // namespace orvo::app
