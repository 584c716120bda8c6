/*
 * Checks the settings pages of the two camera sets and of recognition: their registry keys and
 * defaults, the preset sizes and the choice of a device. Cameras come from a lister the test
 * supplies, so no real device is needed. EnumerateCameras gives each listed device a unique name
 * through the CameraDeviceMap, and GetCameraDevice then turns a set's stored name back into a
 * device, with the first camera as its fallback.
 */
#include "app/camera/camera_pages.h"

#include <gtest/gtest.h>

#include "app/settings_registry.h"

namespace orvo::app {
namespace {

TEST(CameraPagesTest, KeysInOrderWithTheirDefaults) {
  CameraDeviceMap map;
  CCameraPrefsPpg camera(&map, [] { return std::vector<CaptureDeviceName>{}; });
  CRecognitionPrefsPpg sight;
  CSettingsRegistry registry;
  sight.RegisterSettings(registry);
  camera.RegisterSettings(registry);
  // The count covers both pages. The loop below names 17 of the 24 keys, so a newly registered
  // setting fails here even when its name is not in that list.
  EXPECT_EQ(registry.Size(), 24u);
  for (const char* key : {"RecognitionDisplayMatches", "RecognitionRectangleBestOnly", "RecognitionUseWidescreen",
                          "RecognitionColorDisplayMatches", "CameraUseSpecifc", "CameraName",
                          "CameraResolutionPreset", "CameraResolutionVariableHorizontal",
                          "CameraResolutionVariableVertical", "CameraTransmitView", "CameraJPEGCompress",
                          "CameraJPEGQuality", "CameraJPEGSmoothing", "CameraTransmitScaling",
                          "ObstacleCameraUseSpecifc", "ObstacleCameraTransmitView", "ObstacleCameraTransmitScaling"}) {
    EXPECT_NE(registry.FindKey(key), nullptr) << key;
  }
  // The first set transmits its view by default and the obstacle set does not; tests that send
  // views with an untouched page rely on this.
  EXPECT_EQ(registry.FindKey("CameraTransmitView")->ValueText(), "1");
  EXPECT_EQ(registry.FindKey("ObstacleCameraTransmitView")->ValueText(), "0");
  EXPECT_EQ(registry.FindKey("CameraResolutionPreset")->ValueText(), "5");
  EXPECT_EQ(registry.FindKey("RecognitionUseWidescreen")->ValueText(), "1");
}

TEST(CameraPagesTest, PresetSizes) {
  // Presets 0, 7 and 8 have no size of their own and hand back the last two arguments, here 7 x 9.
  const int expected[9][2] = {{7, 9}, {640, 480}, {352, 288}, {320, 240}, {176, 144}, {160, 120}, {80, 60}, {7, 9}, {7, 9}};
  for (int preset = 0; preset < 9; ++preset) {
    int w = 0, h = 0;
    ResolutionPresetToSize(preset, &w, &h, 7, 9);
    EXPECT_EQ(w, expected[preset][0]) << preset;
    EXPECT_EQ(h, expected[preset][1]) << preset;
  }
}

TEST(CameraPagesTest, UniqueNamesAndDevices) {
  CameraDeviceMap map;
  map.Add("dev-old", "Cam #2");  // number 2 is taken by an absent device
  std::vector<CaptureDeviceName> devices = {{"Cam", "dev-1"}, {"Cam", "dev-2"}, {"Other", "dev-3"}};
  // The lister refers to the vector itself, so clearing it later makes the next EnumerateCameras
  // see no devices.
  CCameraPrefsPpg page(&map, [&] { return devices; });
  EXPECT_EQ(page.EnumerateCameras(), 3);
  EXPECT_EQ(page.CameraNames(), (std::vector<std::string>{"Cam", "Cam #3", "Other"}));
  EXPECT_EQ(map.UniqueNameOf("dev-2"), "Cam #3");

  // Starting from a stale text shows that the call also clears the string when no fallback was
  // needed.
  std::string fallback = "stale";
  EXPECT_EQ(page.GetCameraDevice(0, &fallback), "dev-1");
  EXPECT_EQ(fallback, "");
  page.Set(0).name = "Other";  // not looked up while use-specific is 0
  EXPECT_EQ(page.GetCameraDevice(0, &fallback), "dev-1");
  page.Set(0).useSpecific = 1;
  EXPECT_EQ(page.GetCameraDevice(0, &fallback), "dev-3");
  page.Set(0).name = "Gone";
  EXPECT_EQ(page.GetCameraDevice(0, &fallback), "dev-1");
  // The fallback string receives the name of the camera used instead, not the name that was looked
  // for.
  EXPECT_EQ(fallback, "Cam");
  devices.clear();
  EXPECT_EQ(page.EnumerateCameras(), 0);
  EXPECT_EQ(page.GetCameraDevice(0, &fallback), "");
  EXPECT_EQ(fallback, "");
}

}  // namespace
}  // namespace orvo::app
