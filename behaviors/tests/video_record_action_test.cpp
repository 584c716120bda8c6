// The video action through the run engine's steps, with the synthetic camera as the vision
// camera: the clip checked with ffprobe, the live preview, Stop at each stage, failures of the
// camera and of the start, and the vision camera given back after every end.
#include "behaviors/video_record_action.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/camera/tests/camera_fixture.h"
#include "behaviors/launch_record_actions.h"
#include "behaviors/tests/file_log.h"
#include "capture/tests/recording_check.h"

namespace orvo::behaviors {
namespace {

using app::testing::CameraFixture;
using app::testing::ScopedEnv;
using app::testing::SyntheticCameras;
using platform::testing::ReadFileText;
using platform::testing::WriteFileText;

class Views final : public app::CameraViewSink {
 public:
  void ShowCameraView(int camera, app::CameraViewDrawing drawing) override {
    if (camera == app::kVisionCamera) {
      ++shown;
      width = drawing.frame.Width();
    }
  }
  int shown = 0;
  int width = 0;
};

class VideoActionTest : public ::testing::Test {
 protected:
  explicit VideoActionTest(const char* camera = "sizes=320x240,640x480;fps=15;realtime=0")
      : m_camera("ORVO_SYNTHETIC_CAMERA", camera) {
    m_fixture.m_page.Set(0).resolutionPreset = CVideoCapture::CR_320X240;
    CBehavior& record = m_records[1];
    record.RecordSaveToFile = 1;
    record.RecordFileName = "clip";
    record.VideoSequence = 4;
    record.RecordDuration = 5;
    record.VideoFramesPerSecond = 15;
  }
  ~VideoActionTest() override {
    m_actions.reset();
    m_cameras.CloseCameras();
  }

  void SetUp() override {
    ASSERT_FALSE(SyntheticCameras().empty());
    m_actions = std::make_unique<CLaunchRecordActions>(
        LaunchRecordEnvironment{{m_fixture.m_dispatcher, &m_cameras, m_fixture.m_dir.Path() + "/",
                                 [this](int slot) { return slot >= 0 && slot < 2 ? &m_records[slot] : nullptr; },
                                 [] { return true; }, [] { return false; },
                                 RecordMail{[this] { return m_mailReady; },
                                            [this](const std::string& to, const std::string& subject,
                                                   const std::string& attachment) {
                                              m_mailed.push_back({to, subject, attachment});
                                              return true;
                                            }}},
                                &m_views});
    m_cameras.OpenVisionCamera(false);
    ASSERT_TRUE(m_cameras.VisionThreadRunning());
  }

  CVideoRecordAction& Video() { return m_actions->Video(); }
  std::string Clip() const { return m_fixture.m_dir.File("clip4.avi"); }

  // Pumps the GUI thread's messages until the condition holds.
  template <class Condition>
  bool PumpUntil(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      m_fixture.m_dispatcher.WaitAndPump(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The run engine's steps up to the end of a recording that ends by itself.
  void RecordToTheEnd() {
    ASSERT_TRUE(m_actions->RecordVideo(1));
    EXPECT_TRUE(Video().WasStarted());
    EXPECT_FALSE(Video().IsDone());
    ASSERT_TRUE(PumpUntil([&] { return Video().IsDone(); }));
    EXPECT_TRUE(Video().IsFinished());
  }

  // Nothing is left under a temporary name.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_fixture.m_dir.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ScopedEnv m_camera;
  CameraFixture m_fixture{SyntheticCameras};
  app::CCameraVision m_cameras{m_fixture.Environment()};
  testing::FileLog m_log;
  Views m_views;
  CBehavior m_records[2];
  bool m_mailReady = false;  // outgoing email configured and running
  std::vector<std::vector<std::string>> m_mailed;
  std::unique_ptr<CLaunchRecordActions> m_actions;
};

TEST_F(VideoActionTest, FiveSecondClip) {
  CBehavior& record = m_records[1];
  record.RecordSendEmail = 1;
  record.RecordEmailAddress = "owner@example.org";
  RecordToTheEnd();
  EXPECT_EQ(record.VideoSequence, 5);
  EXPECT_EQ(Video().GetResult(), 1);
  EXPECT_TRUE(m_log.Has("Saving video as " + Clip()));
  EXPECT_TRUE(m_log.Has("Successfully finished recording video"));
  EXPECT_FALSE(m_cameras.VisionThreadRunning());   // still with the recording until handed on
  EXPECT_FALSE(m_actions->HandOnFinishedVideo());  // no mail: email is not set up
  EXPECT_TRUE(m_log.Has("Cannot send video, outgoing email is not fully configured"));
  EXPECT_FALSE(Video().IsFinished());
  EXPECT_TRUE(m_cameras.VisionThreadRunning());

  const vidgrab::test::ProbedVideo probed = vidgrab::test::probeWithFfprobe(Clip());
  ASSERT_TRUE(probed.ok) << probed.output;
  EXPECT_EQ(probed.width, 320);
  EXPECT_EQ(probed.height, 240);
  EXPECT_NEAR(probed.durationSeconds, 5.0, 0.2);
  EXPECT_NEAR(static_cast<double>(probed.decodedFrames), 75.0, 2.0);
  EXPECT_EQ(Files(), (std::vector<std::string>{"clip4.avi"}));
}

TEST_F(VideoActionTest, OwnResolutionOrTheRecordsAndAFailedStart) {
  CBehavior& record = m_records[1];
  record.RecordDuration = 1;
  record.VideoAutoSequence = 0;
  record.VideoResolution = CVideoCapture::CR_640X480;
  record.RecordSendEmail = 1;
  record.RecordEmailAddress = "owner@example.org";
  m_mailReady = true;
  RecordToTheEnd();
  EXPECT_TRUE(m_actions->HandOnFinishedVideo());  // the mail is sending: the behaviour waits for it
  const std::string clip = m_fixture.m_dir.File("clip.avi");
  EXPECT_EQ(m_mailed, (std::vector<std::vector<std::string>>{{"owner@example.org", "Video from Orvo", clip}}));
  EXPECT_TRUE(m_log.Has("Sending video to owner@example.org"));
  EXPECT_EQ(vidgrab::test::probeWithFfprobe(clip).width, 640);

  // A compressor that is not there: the recording does not start, the older clip stays.
  WriteFileText(clip, "older clip");
  record.VideoCompressor = "No Such Compressor";
  RecordToTheEnd();
  EXPECT_EQ(Video().GetResult(), 0);
  EXPECT_TRUE(m_log.Has("Unsuccessfully finished recording video"));
  EXPECT_FALSE(m_actions->HandOnFinishedVideo());  // a failed clip is not mailed
  EXPECT_EQ(m_mailed.size(), 1u);
  EXPECT_TRUE(m_cameras.VisionThreadRunning());
  EXPECT_EQ(ReadFileText(clip), "older clip");
  EXPECT_EQ(Files(), (std::vector<std::string>{"clip.avi"}));

  // A name too long for the file system fails with its own line.
  record.VideoCompressor.clear();
  record.RecordFileName = std::string(300, 'v');
  RecordToTheEnd();
  EXPECT_EQ(Video().GetResult(), 0);
  EXPECT_TRUE(m_log.Has("Video file name too long for the file system: " +
                        m_fixture.m_dir.File(std::string(300, 'v') + ".avi")));
  m_actions->HandOnFinishedVideo();
  EXPECT_TRUE(m_cameras.VisionThreadRunning());
}

// A Stop before WM_RECORD_VIDEO arrives leaves the vision camera with vision.
TEST_F(VideoActionTest, StopBeforeTheMessage) {
  ASSERT_TRUE(m_actions->RecordVideo(1));
  Video().Stop();
  Video().ClearStarted();
  m_actions->ForgetFinishedVideo();
  m_fixture.m_dispatcher.PumpMessages();
  EXPECT_TRUE(Video().IsDone());
  EXPECT_FALSE(Video().WasStarted());
  EXPECT_TRUE(m_cameras.VisionThreadRunning());
  EXPECT_FALSE(m_actions->CameraHandedToVideo());
  EXPECT_FALSE(std::filesystem::exists(Clip()));
}

class RealTimeVideoActionTest : public VideoActionTest {
 protected:
  RealTimeVideoActionTest() : VideoActionTest("sizes=320x240;fps=15;realtime=1") {}
};

// Stop mid-clip: the failure is logged, the older clip kept, the preview was drawn meanwhile.
TEST_F(RealTimeVideoActionTest, StopMidClipKeepsTheOlderClip) {
  WriteFileText(Clip(), "older clip");
  m_records[1].RecordDuration = 30;
  ASSERT_TRUE(m_actions->RecordVideo(1));
  ASSERT_TRUE(PumpUntil([&] { return m_views.shown >= 2; }));
  EXPECT_EQ(m_views.width, 320);
  EXPECT_FALSE(m_cameras.VisionThreadRunning());
  EXPECT_TRUE(m_actions->CameraHandedToVideo());
  Video().Stop();
  m_actions->ForgetFinishedVideo();
  EXPECT_TRUE(m_log.Has("Unsuccessfully finished recording video"));
  EXPECT_EQ(ReadFileText(Clip()), "older clip");
  EXPECT_EQ(Files(), (std::vector<std::string>{"clip4.avi"}));
  EXPECT_TRUE(m_cameras.VisionThreadRunning());
  // No preview is drawn once the recording has ended.
  const int shown = m_views.shown;
  m_fixture.m_dispatcher.PumpMessages();
  EXPECT_EQ(m_views.shown, shown);
}

// A camera that fails during the clip ends it without a Stop; what it got is kept, since there
// was no older clip.
class FailingCameraTest : public VideoActionTest, public ::testing::WithParamInterface<const char*> {
 protected:
  FailingCameraTest() : VideoActionTest(GetParam()) {}
};

TEST_P(FailingCameraTest, EndsTheClipUnsuccessfully) {
  m_records[1].RecordDuration = 30;
  RecordToTheEnd();
  EXPECT_EQ(Video().GetResult(), 0);
  EXPECT_TRUE(m_log.Has("Unsuccessfully finished recording video"));
  EXPECT_FALSE(m_actions->HandOnFinishedVideo());
  EXPECT_TRUE(m_actions->CameraHandedToVideo() == false);
  EXPECT_TRUE(std::filesystem::exists(Clip()));
}

INSTANTIATE_TEST_SUITE_P(LostOrStalled, FailingCameraTest,
                         ::testing::Values("sizes=320x240;fps=15;realtime=0;lost=40",
                                           "sizes=320x240;fps=15;realtime=1;stall=20"));

}  // namespace
}  // namespace orvo::behaviors
