// What a robot copy of the real program does for its controller, row by row, as the Python
// controller written from the protocol alone asks for it: the features of a trained object, a
// phrase spoken and a sound file played through the robot's sound output (ALSA's file plugin
// stands in for the sound card), the sound output restarted after the controller changed how
// sounds play, a recognised phrase that fires a running behaviour, and the cameras restarted
// while the robot records a video. A port in the settings file that is no TCP port keeps
// remote control off.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "program/ui/tests/remote_program_fixture.h"

namespace orvo::remote {
namespace {

using namespace testing;

std::uintmax_t FileSize(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// A robot copy with a trained object, the stand-in sound library (open while "Use DirectSound"
// is set) and its sound output written to a file.
class RobotRowsTest : public RemoteProgramTest {
 protected:
  void SetUp() override {
    RemoteProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ::mkdir(m_robot.home.File("objects").c_str(), 0755);
    std::filesystem::copy_file(ORVO_TESTDATA_DIR "/images/box.png", m_robot.home.File("objects/box.png"));
    WriteFileText(m_robot.home.File("objects/orvolib.ini"),
                  "[ImageLibrary]\r\nEntryCount=1\r\nNextID=2\r\nNewestFirst=1\r\n"
                  "Entry0=Box|objects\\box.png|0||30.000|Centimeters|0|\r\n");
    std::filesystem::copy_file(TONELIB_STUB, m_robot.home.File("libtonelib.so"));
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=1 -ac 1 -ar 22050 " +
                           m_robot.home.File("tone.wav"))
                              .c_str()),
              0);
  }

  std::string Output() const { return m_robot.runtime.File("sound.raw"); }

  RobotStart Start() const {
    return RobotStart{.settings = "SoundDirectSound=1\r\n",
                      .environment = {{"ORVO_SYNTHETIC_CAMERA", "pattern=bars;fps=10"},
                                      {"ORVO_SOUND_OUTPUT", "file:FILE=" + Output() + ",FORMAT=raw"},
                                      // No microphone: a running behaviour listens to nothing.
                                      {"ORVO_SOUND_INPUT", "orvo_no_such_device"}}};
  }
};

TEST_F(RobotRowsTest, FeaturesSoundsAndSpeechReachTheRobotsOwnParts) {
  StartRobot(Start());
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitUntil([&] {
    return ReadFileText(m_robot.home.File("objects/orvolib.ini")).find("Entry0=Box|objects\\box.png|1|") !=
           std::string::npos;
  })) << "the robot did not train its object\n" << m_robot.Log();

  // The trained object's features, and a phrase spoken through the robot's sound output.
  const auto report = ReadReport(RunController("steps", {"features:0", "sound:1", "play:|hello there"}));
  EXPECT_EQ(report.count("features"), 1u) << "no features: " << report.count("features-error") << " errors";
  if (report.count("features") == 1) {
    EXPECT_GT(std::stoi(report.find("features")->second), 0);
  }
  EXPECT_TRUE(WaitUntil([&] { return FileSize(Output()) > 0; })) << "nothing was spoken\n" << m_robot.Log();

  // A wave file plays through the sound library while "Use DirectSound" is set; the controller
  // switches it off in the robot's settings and restarts the sound: the file plays through the
  // sound output.
  ASSERT_TRUE(WaitUntil([&] {
    std::filesystem::remove(Output());
    return FileSize(Output()) == 0;
  }));
  RunController("steps", {"setting:SoundDirectSound=0", "settings-end", "restart-sound", "play:tone.wav|"});
  // One second of the mono tone at 22050 Hz, 16 bits.
  EXPECT_TRUE(WaitUntil([&] { return FileSize(Output()) >= 2 * 22050; }))
      << "the tone did not reach the sound output: " << FileSize(Output()) << " bytes\n" << m_robot.Log();
  EXPECT_NE(ReadFileText(m_robot.home.File("orvo.ini")).find("SoundDirectSound=0"), std::string::npos);

  // A running behaviour fires on a phrase recognised on the controlling PC.
  TempDir folder;
  const std::string set = folder.File("listen.rbt");
  WriteFileText(set, "[Behaviors]\r\nVersion=7\r\n[Behavior 1]\r\nName=Listen\r\nConditionSound=1\r\n"
                     "SoundRecognize=hello robot\r\nActionPlay=1\r\nPlaySpeakPhrase=I heard you\r\n");
  const std::string printed = RunController(
      "steps", {"behaviors:" + set, "run", "log:Start running behaviors", "speech:well hello robot",
                "log:Speaking phrase 'I heard you'", "stop"});
  EXPECT_NE(printed.find("log Speaking phrase"), std::string::npos) << printed << m_robot.Log();
  EXPECT_TRUE(m_robot.Logged("Speech matches 'hello robot' in Listen")) << m_robot.Log();
}

// The controller restarts the robot's cameras while a tried behaviour records a video: the
// recording keeps its camera to the end, and the vision camera comes back afterwards.
TEST_F(RobotRowsTest, RestartingTheCamerasLeavesARecordingItsCamera) {
  StartRobot(Start());
  if (HasFatalFailure()) return;
  TempDir folder;
  const std::string set = folder.File("record.rbt");
  WriteFileText(set, "[Behaviors]\r\nVersion=7\r\n[Behavior 1]\r\nName=Record\r\nActionRecord=1\r\nRecordType=1\r\n"
                     "RecordDuration=5\r\n");
  RunController("steps", {"behaviors:" + set, "try:0", "log:Saving video as"});
  // The cameras restart once the clip is being written.
  const std::string recording = m_robot.home.File(".orvo-recording-" + std::to_string(m_robot.program->Pid()) + ".avi");
  ASSERT_TRUE(WaitUntil([&] { return FileSize(recording) > 4096; })) << "no recording\n" << m_robot.Log();
  const std::string printed = RunController("steps", {"restart-cameras", "log:finished recording video"});
  EXPECT_NE(printed.find("log finished recording video"), std::string::npos) << printed;
  EXPECT_TRUE(m_robot.Logged("Successfully finished recording video")) << m_robot.Log();
  EXPECT_FALSE(m_robot.Logged("Unsuccessfully finished recording video")) << m_robot.Log();
  EXPECT_GT(FileSize(m_robot.home.File("video.avi")), 0u);
  // The vision camera runs again: a controller that logs in gets its view.
  EXPECT_EQ(RunController("steps", {"view"}), "view\n");
}

// RCPort is a TCP port; a larger number in a hand-edited settings file keeps remote control
// off (it is not cut to 16 bits, which would listen on another port).
TEST_F(RemoteProgramTest, APortOutOfRangeKeepsRemoteControlOff) {
  WriteFileText(m_robot.home.File("orvo.ini"),
                "[orvo]\r\nRCType=1\r\nRCPort=70000\r\nRCPassword=" + app::DigestPassword(kPassword) + "\r\n");
  m_robot.Start(s_server->Display(), {{"QT_QPA_PLATFORM", "offscreen"}, {"ORVO_SYNTHETIC_CAMERA", "1"}});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitUntil([&] { return m_robot.Logged("The remote control port 70000 is out of range"); }))
      << m_robot.Log();
  EXPECT_FALSE(m_robot.Logged(kListening)) << m_robot.Log();
}

}  // namespace
}  // namespace orvo::remote
