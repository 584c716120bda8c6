#pragma once
// The Camera and Sight pages of the settings sheet: their settings, as the settings registry and
// the camera threads see them, and their page logic. The Camera page also knows the cameras
// found: each device gets a unique name (the camera device map remembers made-up ones), and the
// threads ask it which device to open for a camera set. While the sheet is open the page edits a
// working copy of each set, one tab ("Object Recognition", "Obstacle Avoidance") at a time; OK
// stores both and tells which set changed in a way that needs the cameras restarted. GUI thread
// only.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/camera/camera_settings.h"
#include "app/camera_device_map.h"
#include "app/dialog/property_page.h"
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

class CCameraPrefsPpg final : public SettingsPage, public CPropertyPage {
 public:
  static constexpr int kTemplate = 133;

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

  // Before the sheet opens: remote mode empties the lists (a remote-control client then adds the
  // robot's camera names with AddRemoteCameraName); local mode keeps this computer's lists (and
  // empties a robot's) and enumerates when the page opens.
  void SetRemote(bool remote);
  void AddRemoteCameraName(const std::string& name) { m_cameraNames.push_back(name); }
  bool Remote() const { return m_bRemote; }
  // Whether OK changed set 0 or 1 in a way that needs its camera reopened (device choice, name,
  // resolution); cleared before the sheet opens.
  bool CameraSetChanged(int set) const { return m_cameraSetChanged[set == 0 ? 0 : 1]; }
  void ClearChangedFlags() { m_cameraSetChanged[0] = m_cameraSetChanged[1] = false; }

  DialogTable Table() const override;
  Rect PageSize() const override;
  void OnInitDialog() override;
  void OnCommand(int id) override;
  void OnSelectionChange(int id) override;
  bool OnKillActive() override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  // The shown tab's fields, as its controls hold them.
  struct Shown {
    int useSpecific = 0;
    int preset = 0;
    int width = 0;
    int height = 0;
    int transmitView = 0;
    int jpegCompress = 0;
    int jpegQuality = 0;
    int jpegSmoothing = 0;
    int transmitScaling = 0;
    int nameIndex = -1;
  };
  bool StoreShownTab();
  void ShowTab(int tab);
  void UpdateEnables();

  bool m_bRemote = false;
  bool m_cameraSetChanged[2] = {false, false};
  CameraSettings m_work[2];
  int m_shownTab = -1;
  int m_lastTab = 0;
  Shown m_shown;

  CameraDeviceMap m_ownMap;
  CameraDeviceMap* m_deviceMap;
  CaptureDeviceLister m_lister;
  CameraSettings m_sets[2];
  std::vector<std::string> m_cameraNames;
  std::vector<std::string> m_deviceNames;
};

// The Sight page: how matches are drawn, and the recognition band.
class CRecognitionPrefsPpg final : public SettingsPage, public CPropertyPage {
 public:
  static constexpr int kTemplate = 134;
  CRecognitionPrefsPpg() : CPropertyPage(kTemplate, "Sight") {}
  DialogTable Table() const override;
  Rect PageSize() const override;
  void OnInitDialog() override;
  void OnOK() override;

  void RegisterSettings(CSettingsRegistry& registry) override { m_settings.Register(registry); }
  SightSettings& Settings() { return m_settings; }
  const SightSettings& Settings() const { return m_settings; }

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  SightSettings m_settings;
  SightSettings m_work;  // edited while the sheet is open
};

}  // namespace orvo::app
