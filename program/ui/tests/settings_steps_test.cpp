// The Settings command's steps on real copies of the program, on an X server of their own and
// pressed with xdotool: a robot copy whose settings reset its network connection only when
// asked, switch off "Use DirectSound" (the sound output reopens at once) and keep the camera
// chosen by name although the Camera page was never shown; a copy
// that was to control a robot it never reached reads its own object library back when remote
// control is switched off, so a new object joins the ones it had.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/images/dib24_bitmap.h"
#include "app/images/image_file.h"
#include "email/tests/server_process.h"
#include "program/ui/tests/remote_program_fixture.h"

namespace orvo::remote {
namespace {

using namespace testing;
using app::ui::testing::Click;
using app::ui::testing::WaitForWindow;
using app::ui::testing::Xdotool;

using namespace geometry;

// Sound page: "Use DirectSound to play sounds"; Remote Control page: "Disable remote control".
constexpr int kDirectSoundX = 16 + 8, kDirectSoundY = 160 + 10;
constexpr int kDisableX = 16 + 8, kDisableY = 16 + 10;

class SettingsStepsTest : public PressedCopyTest {
 protected:
  // The ports the robot copy listened on.
  std::set<int> ListeningPorts() const {
    std::set<int> ports;
    const std::string log = m_robot.Log();
    for (std::size_t at = log.find(kListening); at != std::string::npos; at = log.find(kListening, at + 1)) {
      ports.insert(std::atoi(log.c_str() + at + std::string(kListening).size()));
    }
    return ports;
  }
  // Opens the Settings sheet of the copy, lets `edit` work on it and ends it with OK.
  void RunSettings(Copy& copy, const std::string& window, const std::function<void(const std::string&)>& edit) {
    // A click that comes while the window is still busy with the previous step may be lost:
    // clicked again until the sheet shows (a click while it shows goes nowhere, it is modal).
    std::string sheet;
    const auto until = std::chrono::steady_clock::now() + kLimit;
    while (sheet.empty() && std::chrono::steady_clock::now() < until) {
      Click(*s_server, window, kSettingsX, kSettingsY);
      sheet = app::ui::testing::WaitForWindow(*s_server, *copy.program, "Orvodesk Settings", std::chrono::seconds(10));
    }
    ASSERT_FALSE(sheet.empty()) << "no Settings window\n" << copy.Log();
    edit(sheet);
    Key(sheet, "Return");
    ASSERT_TRUE(Gone(sheet));
  }
};

TEST_F(SettingsStepsTest, ARobotResetsItsLinkOnlyWhenAskedReopensItsSoundAndKeepsItsNamedCamera) {
  // Two cameras: the synthetic one is listed first; the robot's vision camera is the second, a
  // blue clip, chosen by its name.
  std::filesystem::copy_file(TONELIB_STUB, m_robot.home.File("libtonelib.so"));
  const std::string clip = m_robot.runtime.File("blue.avi");
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i color=c=blue:s=320x240:r=10 -t 3 -c:v mjpeg -q:v 2 " +
                         clip + " && ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=1 -ac 1 "
                                "-ar 22050 " + m_robot.home.File("tone.wav"))
                            .c_str()),
            0);
  const std::string output = m_robot.runtime.File("sound.raw");
  StartRobot(RobotStart{.settings = "SoundDirectSound=1\r\nCameraUseSpecifc=1\r\nCameraName=Clip Camera (blue.avi)\r\n"
                                    "CameraResolutionPreset=0\r\n",
                        .environment = {{"ORVO_SYNTHETIC_CAMERA", "pattern=bars;fps=10"},
                                        {"ORVO_CLIP_CAMERA", clip},
                                        {"ORVO_SOUND_OUTPUT", "file:FILE=" + output + ",FORMAT=raw"}},
                        .offscreen = false});
  if (HasFatalFailure()) return;
  const std::string window =
      WaitForWindow(*s_server, *m_robot.program, "Orvodesk - [Untitled]", kLimit, "1024x744");
  ASSERT_FALSE(window.empty()) << m_robot.Log();

  // Settings: sound files no longer through the sound library, and the connection reset; the
  // sheet ends on another page than Remote Control.
  RunSettings(m_robot, window, [&](const std::string& sheet) {
    Click(*s_server, sheet, kSoundTabX, kTabY);
    Click(*s_server, sheet, kPageX + kDirectSoundX, kPageY + kDirectSoundY);
    Click(*s_server, sheet, kRemoteTabX, kTabY);
    Click(*s_server, sheet, kPageX + kResetX, kPageY + kResetY);
    Click(*s_server, sheet, kSightTabX, kTabY);
  });
  if (HasFatalFailure()) return;
  const int first = m_port;
  EXPECT_TRUE(WaitUntil([&] { return m_robot.TimesLogged(kListening) == 2; })) << m_robot.Log();
  FollowRobotPort();
  EXPECT_NE(m_port, first);

  // Settings again, OK without a change: the connection stays.
  const std::set<int> ports = ListeningPorts();
  RunSettings(m_robot, window, [](const std::string&) {});
  if (HasFatalFailure()) return;
  FollowRobotPort();

  // Tried by a controller: a wave file now plays through the sound output (the sound library
  // was closed at OK), and a photo at another size than the camera's opens the camera by its
  // name again: the blue clip.
  TempDir folder;
  const std::string set = folder.File("try.rbt");
  WriteFileText(set, "[Behaviors]\r\nVersion=7\r\n[Behavior 1]\r\nName=Tone\r\nActionPlay=1\r\nPlayFileName=tone.wav\r\n"
                     "[Behavior 2]\r\nName=Photo\r\nActionRecord=1\r\nRecordType=0\r\nPhotoFormat=0\r\n"
                     "PhotoResolution=5\r\n");
  const std::string printed = RunController(
      "steps", {"behaviors:" + set, "try:0", "log:Tone is done", "try:1",
                "log:Saving photo as"});
  EXPECT_NE(printed.find("log Saving photo as"), std::string::npos) << printed << m_robot.Log();
  EXPECT_TRUE(WaitUntil([&] {
    std::error_code error;
    return std::filesystem::file_size(output, error) >= 2 * 22050 && !error;
  })) << "the tone did not reach the sound output\n" << m_robot.Log();
  EXPECT_EQ(ListeningPorts(), ports) << "an OK without a change reconnected\n" << m_robot.Log();
  app::CDib24Bitmap photo;
  ASSERT_TRUE(WaitUntil([&] {
    return app::LoadImageFile(&photo, m_robot.home.File("photo.bmp"), true, nullptr) && !photo.IsEmpty();
  })) << m_robot.Log();
  const std::uint8_t* middle = photo.TopRow(photo.Height() / 2) + 3 * (photo.Width() / 2);
  EXPECT_GT(middle[0], 200) << "not the blue clip: " << int(middle[2]) << "," << int(middle[1]) << "," << int(middle[0]);
  EXPECT_LT(middle[1], 60);
  EXPECT_LT(middle[2], 60);
}

TEST_F(SettingsStepsTest, ACopyThatNeverReachedItsRobotReadsItsOwnLibraryBackWhenRemoteControlGoesOff) {
  Copy& copy = m_controller;
  ::mkdir(copy.home.File("objects").c_str(), 0755);
  std::filesystem::copy_file(ORVO_TESTDATA_DIR "/images/box.png", copy.home.File("objects/box.png"));
  WriteFileText(copy.home.File("objects/orvolib.ini"),
                "[ImageLibrary]\r\nEntryCount=1\r\nNextID=2\r\nNewestFirst=1\r\n"
                "Entry0=Box|objects\\box.png|0||30.000|Centimeters|0|\r\n");
  // A robot address where nothing listens.
  m_port = email::testing::FreeLoopbackPort();
  WriteControllerSettings("PreferredDistanceUnits=3\r\n");
  copy.Start(s_server->Display(), {{"ORVO_SYNTHETIC_CAMERA", "pattern=bars;fps=10"}});
  if (HasFatalFailure()) return;
  const std::string window = WaitForWindow(*s_server, *copy.program, "Orvodesk - [Untitled]", kLimit, "1024x744");
  ASSERT_FALSE(window.empty()) << copy.Log();
  // "Unable to connect ... Would you like to retry?": No.
  const std::string box = WaitFor(copy, "Orvodesk");
  ASSERT_FALSE(box.empty()) << copy.Log();
  ASSERT_TRUE(WaitUntil([&] {
    if (CommandOutput("DISPLAY=" + s_server->Display() + " xwininfo -id " + box + " 2>/dev/null")
            .find("IsViewable") == std::string::npos) {
      return true;
    }
    Key(box, "Escape");
    return false;
  }));

  RunSettings(copy, window, [&](const std::string& sheet) {
    Click(*s_server, sheet, kRemoteTabX, kTabY);
    Click(*s_server, sheet, kPageX + kDisableX, kPageY + kDisableY);
  });
  if (HasFatalFailure()) return;
  // The settings of the robot it was to control could not go there: "... the connection is down."
  AnswerBox(copy, "connection down");
  if (HasFatalFailure()) return;

  // A snapshot object joins the object the library had.
  Click(*s_server, window, kSnapshotX, kSnapshotY);
  const std::string capture = WaitFor(copy, "Capture Object");
  ASSERT_FALSE(capture.empty()) << copy.Log();
  Click(*s_server, capture, kDistanceX, kDistanceY);
  Xdotool(*s_server, "type --delay 20 200");
  Key(capture, "Return");
  ASSERT_TRUE(Gone(capture));
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFileText(copy.home.File("objects/orvolib.ini")).find("EntryCount=2\r\n") != std::string::npos;
  })) << ReadFileText(copy.home.File("objects/orvolib.ini"));
  EXPECT_NE(ReadFileText(copy.home.File("objects/orvolib.ini")).find("|objects\\box.png|"), std::string::npos)
      << ReadFileText(copy.home.File("objects/orvolib.ini"));
}

}  // namespace
}  // namespace orvo::remote
