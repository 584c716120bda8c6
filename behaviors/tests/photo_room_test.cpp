// The photo action with the simulated room's vision camera (the room on a virtual clock that a
// stepping thread advances): at the camera's own and at another resolution, the photo is the
// room's picture from the robot's pose, and the camera goes back to its own resolution.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <numbers>
#include <thread>

#include "app/camera/tests/camera_fixture.h"
#include "app/images/image_file.h"
#include "behaviors/photo_action.h"
#include "behaviors/tests/file_log.h"
#include "sim/world/camera_model.h"
#include "sim/world/testing/closed_loop_rig.h"

namespace orvo::behaviors {
namespace {

using app::testing::CameraFixture;
using app::testing::ScopedEnv;

// Photographs a simulated room at three sizes and compares each file with the picture the rig
// renders from the same pose. Only the room's camera is offered to the fixture, and a background
// thread keeps the room's clock moving while photos are taken. The comparison waits until the
// cameras are closed and that thread has joined, so the rig then belongs to the test thread alone.
std::vector<app::CaptureDeviceName> RoomVisionCamera() {
  std::vector<app::CaptureDeviceName> kept;
  for (const app::CaptureDeviceName& device : app::ListCaptureDevices()) {
    if (device.deviceName == "sim:vision") kept.push_back(device);
  }
  return kept;
}

TEST(PhotoRoomTest, OwnAndOtherResolutionShowTheRoom) {
  sim::world::testing::ClosedLoopRig rig;
  ASSERT_TRUE(rig.Ready()) << rig.Error();
  const std::string endpoint = rig.ServeCameras();
  ASSERT_FALSE(endpoint.empty()) << rig.Error();
  ScopedEnv room("ORVO_SIM_CAMERA", endpoint.c_str());
  ScopedEnv synthetic("ORVO_SYNTHETIC_CAMERA", nullptr);
  // Placed before the stepping thread starts; the pose must stay the same until the expected
  // pictures are rendered at the end.
  rig.Place({0, 120, std::numbers::pi / 2});  // facing the box poster on the north wall

  std::atomic<bool> stepping{true};
  std::thread stepper([&] {
    while (stepping.load()) {
      rig.Step();
      std::this_thread::yield();
    }
  });
  testing::FileLog log;
  CameraFixture fixture(RoomVisionCamera);
  fixture.m_page.Set(0).resolutionPreset = CVideoCapture::CR_320X240;
  app::CCameraVision cameras(fixture.Environment());
  // The callbacks are null because this test hands its own record to TakePhoto and never goes
  // through Begin.
  CPhotoAction photo(
      PhotoEnvironment{fixture.m_dispatcher, &cameras, fixture.m_dir.Path() + "/", nullptr, nullptr, nullptr, nullptr});
  cameras.OpenVisionCamera(false);
  ASSERT_TRUE(cameras.VisionThreadRunning()) << fixture.m_prompts.Texts().size();

  struct Case {
    int resolution;
    int width, height;
  };
  std::vector<std::pair<Case, std::string>> taken;
  for (const Case c :
       {Case{0, 320, 240}, Case{CVideoCapture::CR_640X480, 640, 480}, Case{CVideoCapture::CR_160X120, 160, 120}}) {
    CBehavior record;
    record.RecordSaveToFile = 1;
    record.RecordFileName = "room";
    record.PhotoFormat = app::kImagePng;
    // The width serves as sequence number, which keeps the files apart: room320.png, room640.png
    // and room160.png.
    record.PhotoSequence = c.width;
    record.PhotoResolution = c.resolution;
    ASSERT_TRUE(photo.TakePhoto(record)) << c.width;
    taken.emplace_back(c, photo.LastPath());
    EXPECT_TRUE(cameras.VisionThreadRunning());
    // Stopped while the frame's width is read, so the vision thread cannot change it meanwhile.
    cameras.StopVisionThread();
    EXPECT_EQ(cameras.VisionFrame().Width(), 320);
    cameras.StartVisionThread();
  }
  // The cameras close while the room is still stepping, so a capture that depends on the virtual
  // clock is not left without progress. Then the stepper ends.
  cameras.CloseCameras();
  stepping.store(false);
  stepper.join();

  for (const auto& [c, path] : taken) {
    app::CDib24Bitmap image;
    ASSERT_TRUE(app::LoadImageFile(&image, path, true, nullptr)) << path;
    ASSERT_EQ(image.Width(), c.width);
    ASSERT_EQ(image.Height(), c.height);
    const sim::world::RgbImage expected = rig.Picture(sim::world::VisionCameraMount(), c.width, c.height);
    double sum = 0;
    for (int y = 0; y < c.height; ++y) {
      const std::uint8_t* row = image.TopRow(y);
      for (int x = 0; x < c.width; ++x) {
        const std::uint8_t* want = expected.Pixel(x, y);
        // The bitmap holds blue, green, red and the rendered picture red, green, blue, hence the
        // crossed indices.
        sum += std::abs(row[3 * x + 2] - want[0]) + std::abs(row[3 * x + 1] - want[1]) + std::abs(row[3 * x] - want[2]);
      }
    }
    // A mean over all colour values, not an exact match: at 320 x 240 there are 230400 values, so
    // the differences must add up to less than 921600.
    EXPECT_LT(sum / (3.0 * c.width * c.height), 4.0) << path;
  }
}

}  // namespace
}  // namespace orvo::behaviors
