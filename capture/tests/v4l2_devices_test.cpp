// Listing V4L2 capture devices, on a made-up /sys and /dev tree.

#include "capture/tests/capture_test_support.h"
#include "capture/v4l2_devices.h"

#include <linux/videodev2.h>

#include <fstream>
#include <map>

namespace vidgrab {
namespace {

namespace fs = std::filesystem;

TEST(V4l2Devices, ListsCaptureNodesWithCardAndStableName) {
  const fs::path root = test::scratchDir("tree");
  const fs::path classDir = root / "class";
  const fs::path devDir = root / "dev";
  const fs::path byIdDir = root / "by-id";
  for (const fs::path& dir : {classDir, devDir, byIdDir}) fs::create_directories(dir);
  // vbi0 has to be dropped by its name alone. The others pass the name test, so what happens to
  // them depends on the capability answers below.
  for (const char* node : {"video0", "video1", "video2", "video10", "vbi0", "video3"}) {
    fs::create_directories(classDir / node);
    // The nodes are ordinary files, but they must exist: the scan resolves each by-id link to its
    // real target and skips links that lead nowhere.
    std::ofstream(devDir / node).put('\n');
  }
  fs::create_symlink(devDir / "video10", byIdDir / "usb-Maker_Cam_1234-video-index0");

  const uint32_t capture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  // video1 carries the same card name as video0 but only captures metadata, as the second node of
  // one camera does, so the name cannot be what tells them apart.
  const std::map<std::string, V4l2Capability> nodes = {
      {"video0", {"Front Camera", capture}},
      {"video1", {"Front Camera", V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING}},
      {"video2", {"Codec", V4L2_CAP_VIDEO_M2M | V4L2_CAP_STREAMING}},
      {"video10", {"Rear Camera", capture}},
      // video3 does not answer.
  };
  V4l2ScanConfig config;
  config.classDir = classDir.string();
  config.devDir = devDir.string();
  config.byIdDir = byIdDir.string();
  // Replacing the query keeps ioctl away from these plain files. Capturing nodes by reference is
  // fine because the scan calls this before it returns.
  config.queryCapability = [&](const std::string& node, V4l2Capability& capability) {
    const auto it = nodes.find(fs::path(node).filename().string());
    if (it == nodes.end()) return false;
    capability = it->second;
    return true;
  };

  const auto devices = scanV4l2Devices(config);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].friendlyName, "Front Camera");
  EXPECT_EQ(devices[0].displayName, (devDir / "video0").string());
  EXPECT_EQ(devices[1].friendlyName, "Rear Camera");
  // Only video10 has a link, so it is shown by the link's path while video0 falls back to its node
  // path.
  EXPECT_EQ(devices[1].displayName, (byIdDir / "usb-Maker_Cam_1234-video-index0").string());
}

TEST(V4l2Devices, CaptureNodeTest) {
  EXPECT_TRUE(isV4l2CaptureNode(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING));
  EXPECT_TRUE(isV4l2CaptureNode(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE));
  // Capturing without streaming or read/write leaves no way to fetch frames.
  EXPECT_FALSE(isV4l2CaptureNode(V4L2_CAP_VIDEO_CAPTURE));
  EXPECT_FALSE(isV4l2CaptureNode(V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING));
  // An output bit rules the node out even when the capture bit is set as well.
  EXPECT_FALSE(isV4l2CaptureNode(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_OUTPUT |
                                 V4L2_CAP_STREAMING));
}

TEST(V4l2Devices, NoVideoClassMeansNoDevices) {
  V4l2ScanConfig config;
  config.classDir = "/nonexistent/video4linux";
  EXPECT_TRUE(scanV4l2Devices(config).empty());
}

}  // namespace
}  // namespace vidgrab
