// The simulated camera through the built libvidgrab.so, served by the room of the closed-loop
// fixture on its virtual clock: frames at the rate asked, the picture of a pose byte for byte
// as the room renders it, and a stopped simulator ending the camera like a lost device.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/tests/recording_check.h"
#include "capture/video_capture.h"
#include "picture_analysis.h"
#include "sim/world/testing/closed_loop_rig.h"

namespace orvo::sim::world {
namespace {

using namespace std::chrono_literals;
using testing::ClosedLoopRig;

class SimCameraLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_rig.Ready()) << m_rig.Error();
    m_endpoint = m_rig.ServeCameras();
    ASSERT_FALSE(m_endpoint.empty()) << m_rig.Error();
    ::setenv("ORVO_SIM_CAMERA", m_endpoint.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("ORVO_SIM_CAMERA"); }

  // Steps the room's clock until `grab` has finished (at most 5 s of simulated time).
  template <typename T>
  T StepUntil(std::future<T>& grab) {
    for (int i = 0; i < 500 && grab.wait_for(1ms) != std::future_status::ready; ++i) m_rig.Step();
    return grab.get();
  }

  ClosedLoopRig m_rig;
  std::string m_endpoint;
};

TEST_F(SimCameraLibraryTest, ListsBothCamerasAndServesFramesAtTheRateAsked) {
  CVideoCapture capture;
  std::set<std::string> names;
  capture.enumCaptureDevices(
      [](void* user, const char*, const char* display) {
        static_cast<std::set<std::string>*>(user)->insert(display);
        return 1;
      },
      &names);
  EXPECT_TRUE(names.count("sim:vision"));
  EXPECT_TRUE(names.count("sim:obstacle"));

  std::atomic<int> previewed{0};
  const CapturePreview preview{[](void* user, const CapturePreviewFrame*) {
                                 ++*static_cast<std::atomic<int>*>(user);
                               },
                               &previewed};
  int width = 0, height = 0;
  ASSERT_EQ(capture.getDevice("sim:obstacle", CVideoCapture::CR_320X240, &width, &height, 15,
                              &preview, 0, 0, 0, 0, 0),
            1);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  // Frame 0 at once, then one every 1/15 s of the room's clock.
  ASSERT_TRUE(m_rig.Cameras()->WaitForFrames(1, 10s));
  for (int ms = 10; ms <= 1000; ms += 10) {
    m_rig.Step();
    const std::uint64_t due = std::uint64_t(ms) * 15 / 1000 + 1;
    ASSERT_TRUE(m_rig.Cameras()->WaitForFrames(due, 10s)) << ms;
    EXPECT_EQ(m_rig.Cameras()->FramesSent(), due) << ms;
  }
  capture.resetDevice();
  EXPECT_GE(previewed.load(), 15);
  EXPECT_LE(previewed.load(), 16);
}

TEST_F(SimCameraLibraryTest, APoseLooksTheSameThroughTheLibraryAsRenderedInProcess) {
  CVideoCapture capture;
  int width = 0, height = 0;
  ASSERT_EQ(capture.getDevice("sim:vision", CVideoCapture::CR_640X480, &width, &height, 15,
                              nullptr, 0, 0, 0, 0, 0),
            1);
  ASSERT_EQ(width, 640);
  m_rig.Place({-40, 30, 80 * std::numbers::pi / 180});
  const std::vector<std::uint8_t> expected =
      testing::BottomUpBgr(m_rig.Picture(VisionCameraMount(), 640, 480));
  std::vector<std::uint8_t> frame(expected.size());
  // The frame after the one in flight is taken at the new pose.
  for (int i = 0; i < 2; ++i) {
    auto grab = std::async(std::launch::async, [&] {
      return capture.doCapture(10000, frame.data(), long(frame.size()));
    });
    ASSERT_EQ(StepUntil(grab), 1);
  }
  EXPECT_TRUE(frame == expected);
}

TEST_F(SimCameraLibraryTest, RecordsTheRoomWhileTheRobotTurns) {
  const std::string path = m_rig.Robot().Boards().Folder().Path() + "/room.avi";
  CVideoCapture capture;
  int width = 0, height = 0;
  ASSERT_EQ(capture.motionCapture("sim:vision", path.c_str(), 400, CVideoCapture::CR_160X120,
                                  &width, &height, 15, nullptr, 0, -1, -1, nullptr, 0, 0, 0, 0, 0,
                                  nullptr, 0),
            1);
  ASSERT_EQ(m_rig.Robot().Robot().MoveVW(0, 30), robot::RS_SUCCESS);
  int event = 0;
  for (int i = 0; i < 100 && event == 0; ++i) {
    for (int k = 0; k < 5; ++k) m_rig.Step();
    event = capture.checkEvent();
  }
  EXPECT_EQ(event, 1);
  capture.resetDevice();
  const auto probed = vidgrab::test::probeWithFfprobe(path);
  ASSERT_TRUE(probed.ok) << probed.output;
  EXPECT_EQ(probed.width, 160);
  EXPECT_EQ(probed.frames, 6);  // 0.4 s of the room's clock at 15 frames per second
}

TEST_F(SimCameraLibraryTest, AStoppedSimulatorEndsTheCameraAsALostDeviceDoes) {
  CVideoCapture capture;
  int width = 0, height = 0;
  ASSERT_EQ(capture.getDevice("sim:vision", CVideoCapture::CR_160X120, &width, &height, 15,
                              nullptr, 0, 0, 0, 0, 0),
            1);
  std::vector<std::uint8_t> frame(160 * 120 * 3);
  auto grab = std::async(std::launch::async, [&] {
    return capture.doCapture(10000, frame.data(), long(frame.size()));
  });
  ASSERT_EQ(StepUntil(grab), 1);

  ::testing::internal::CaptureStderr();
  m_rig.StopCameras();
  // Frames the room delivered before it stopped may still be taken; then the capture ends.
  int captured = 1;
  for (int i = 0; i < 10 && captured == 1; ++i) captured = capture.doCapture(300, frame.data(), long(frame.size()));
  EXPECT_EQ(captured, 0);
  capture.resetDevice();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("the camera stopped delivering frames: the simulator stopped serving the camera"),
            std::string::npos)
      << log;
  // Nothing is served any more.
  EXPECT_EQ(capture.getDevice("sim:vision", CVideoCapture::CR_160X120, &width, &height, 15,
                              nullptr, 0, 0, 0, 0, 0),
            0);
}

}  // namespace
}  // namespace orvo::sim::world
