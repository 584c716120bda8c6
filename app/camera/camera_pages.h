#pragma once
// The Camera and Sight pages as the settings registry and the camera threads see them (their
// dialogs come with the settings sheet). The Camera page also knows the cameras found: each
// device gets a unique name (the camera device map remembers made-up ones), and the threads ask
// it which device to open for a camera set. GUI thread only.

#include <functional>
#include <string>
#include <vector>

#include "app/camera/camera_settings.h"
#include "app/camera_device_map.h"
#include "app/main_window/main_window_parts.h"

namespace orvo::app {

// One capture device as the capture library lists it.
struct CaptureDeviceName {
  std::string friendlyName;
  std::string deviceName;
};
// Lists the capture devices in the order the capture library reports them.
using CaptureDeviceLister = std::function<std::vector<CaptureDeviceName>()>;
// The capture library's own list.
std::vector<CaptureDeviceName> ListCaptureDevices();

class CCameraPrefsPpg final : public SettingsPage {
 public:
  // `deviceMap` null: a map of the page's own until SetDeviceMap names the main window's.
  explicit CCameraPrefsPpg(CameraDeviceMap* deviceMap, CaptureDeviceLister lister = ListCaptureDevices);
  void SetDeviceMap(CameraDeviceMap* deviceMap) { m_deviceMap = deviceMap != nullptr ? deviceMap : &m_ownMap; }

  void RegisterSettings(CSettingsRegistry& registry) override;

  // Refills the lists of unique names and device names; the number of cameras. A grown map is
  // saved when it has a file.
  int EnumerateCameras();
  // The device to open for set 0 or 1 (empty: no camera). With `fallbackName`, a named camera
  // that is not present gives the first camera's unique name there (the first camera is used).
  std::string GetCameraDevice(int set, std::string* fallbackName) const;

  CameraSettings& Set(int set) { return m_sets[set == 0 ? 0 : 1]; }
  const CameraSettings& Set(int set) const { return m_sets[set == 0 ? 0 : 1]; }
  const std::vector<std::string>& CameraNames() const { return m_cameraNames; }
  const std::vector<std::string>& DeviceNames() const { return m_deviceNames; }

 private:
  CameraDeviceMap m_ownMap;
  CameraDeviceMap* m_deviceMap;
  CaptureDeviceLister m_lister;
  CameraSettings m_sets[2];
  std::vector<std::string> m_cameraNames;
  std::vector<std::string> m_deviceNames;
};

class CRecognitionPrefsPpg final : public SettingsPage {
 public:
  void RegisterSettings(CSettingsRegistry& registry) override { m_settings.Register(registry); }
  SightSettings& Settings() { return m_settings; }
  const SightSettings& Settings() const { return m_settings; }

 private:
  SightSettings m_settings;
};

}  // namespace orvo::app
