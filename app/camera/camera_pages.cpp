#include "app/camera/camera_pages.h"

#include <algorithm>

#include "capture/video_capture.h"

namespace orvo::app {

std::vector<CaptureDeviceName> ListCaptureDevices() {
  std::vector<CaptureDeviceName> devices;
  CVideoCapture capture;
  capture.enumCaptureDevices(
      [](void* user, const char* friendlyName, const char* displayName) -> int {
        static_cast<std::vector<CaptureDeviceName>*>(user)->push_back(
            {friendlyName != nullptr ? friendlyName : "", displayName != nullptr ? displayName : ""});
        return 1;
      },
      &devices);
  return devices;
}

CCameraPrefsPpg::CCameraPrefsPpg(CameraDeviceMap* deviceMap, CaptureDeviceLister lister)
    : m_deviceMap(deviceMap != nullptr ? deviceMap : &m_ownMap), m_lister(std::move(lister)) {
  m_sets[1].transmitView = 0;
}

void CCameraPrefsPpg::RegisterSettings(CSettingsRegistry& registry) {
  m_sets[0].Register(registry, CameraSetPrefix(0), 1);
  m_sets[1].Register(registry, CameraSetPrefix(1), 0);
}

int CCameraPrefsPpg::EnumerateCameras() {
  m_cameraNames.clear();
  m_deviceNames.clear();
  const std::size_t mapSize = m_deviceMap->Size();
  std::vector<std::string> friendlySeen;
  for (const CaptureDeviceName& device : m_lister()) {
    std::string unique;
    if (auto mapped = m_deviceMap->UniqueNameOf(device.deviceName)) {
      unique = *mapped;
    } else if (std::find(friendlySeen.begin(), friendlySeen.end(), device.friendlyName) == friendlySeen.end()) {
      unique = device.friendlyName;
    } else {
      for (int n = 2;; ++n) {
        unique = device.friendlyName + " #" + std::to_string(n);
        if (!m_deviceMap->DeviceOf(unique)) break;
      }
      m_deviceMap->Add(device.deviceName, unique);
    }
    friendlySeen.push_back(device.friendlyName);
    m_cameraNames.push_back(unique);
    m_deviceNames.push_back(device.deviceName);
  }
  if (m_deviceMap->Size() > mapSize && !m_deviceMap->File().empty()) m_deviceMap->Save();
  return static_cast<int>(m_cameraNames.size());
}

std::string CCameraPrefsPpg::GetCameraDevice(int set, std::string* fallbackName) const {
  if (fallbackName != nullptr) fallbackName->clear();
  std::string result;
  const CameraSettings& settings = Set(set);
  if (settings.useSpecific == 1 && !settings.name.empty()) {
    const auto found = std::find(m_cameraNames.begin(), m_cameraNames.end(), settings.name);
    if (found != m_cameraNames.end()) {
      result = m_deviceNames[static_cast<std::size_t>(found - m_cameraNames.begin())];
    } else if (fallbackName != nullptr && !m_cameraNames.empty()) {
      *fallbackName = m_cameraNames.front();
    }
  }
  if (result.empty() && !m_deviceNames.empty()) result = m_deviceNames.front();
  return result;
}

}  // namespace orvo::app
