#include "capture/device_catalog.h"

#include "capture/capture_log.h"
#include "capture/ffmpeg_source.h"
#include "capture/sim_camera.h"
#include "capture/synthetic_camera.h"

#include <cstdlib>
#include <filesystem>

namespace vidgrab {
namespace {

std::optional<std::string> environmentText(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty text counts as not set, so it does not enable a camera.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::string clipDisplayName(const std::string& path) { return kClipDisplayNamePrefix + path; }

}  // namespace

SystemDeviceCatalog::Config SystemDeviceCatalog::configFromEnvironment() {
  Config config;
  config.synthetic = environmentText("ORVO_SYNTHETIC_CAMERA");
  config.clipPath = environmentText("ORVO_CLIP_CAMERA");
  config.simEndpoint = environmentText("ORVO_SIM_CAMERA");
  return config;
}

std::vector<DeviceInfo> SystemDeviceCatalog::list() {
  std::vector<DeviceInfo> devices;
  for (const V4l2Device& device : scanV4l2Devices(m_config.v4l2)) {
    devices.push_back({device.friendlyName, device.displayName});
  }
  if (m_config.synthetic) {
    std::string error;
    // Settings that do not parse keep the camera out of the list, and therefore out of reach of
    // open as well.
    if (parseSyntheticOptions(*m_config.synthetic, error)) {
      devices.push_back({"Synthetic Camera", kSyntheticDisplayName});
    } else {
      logError("the synthetic camera is not listed: %s", error.c_str());
    }
  }
  if (m_config.clipPath) {
    // The friendly name shows just the file name, while the display name carries the whole path:
    // /data/walk.avi is listed as "Clip Camera (walk.avi)" and opened as "clip:/data/walk.avi".
    // The file is not opened here, so a missing one shows up as an error in open.
    const std::string name = std::filesystem::path(*m_config.clipPath).filename().string();
    devices.push_back({"Clip Camera (" + name + ")", clipDisplayName(*m_config.clipPath)});
  }
  if (m_config.simEndpoint) {
    devices.push_back({"Simulated Camera (vision)", kSimVisionDisplayName});
    devices.push_back({"Simulated Camera (obstacle)", kSimObstacleDisplayName});
  }
  return devices;
}

std::unique_ptr<FrameSource> SystemDeviceCatalog::open(const char* displayName,
                                                       const OpenRequest& request,
                                                       std::shared_ptr<CaptureClock> clock,
                                                       std::string& error) {
  const std::vector<DeviceInfo> devices = list();
  // Points into devices, which must therefore stay alive until the source has been created.
  const DeviceInfo* chosen = nullptr;
  for (const DeviceInfo& device : devices) {
    if (!displayName || device.displayName == displayName) {
      chosen = &device;
      break;
    }
  }
  if (!chosen) {
    error = displayName ? "no capture device named '" + std::string(displayName) + "'"
                        : std::string("no capture device");
    return nullptr;
  }

  if (chosen->displayName == kSyntheticDisplayName) {
    // list adds this name only when m_config.synthetic is set, which is why it can be
    // dereferenced.
    auto options = parseSyntheticOptions(*m_config.synthetic, error);
    if (!options) return nullptr;
    return std::make_unique<SyntheticCamera>(*options, request, std::move(clock));
  }
  if (m_config.clipPath && chosen->displayName == clipDisplayName(*m_config.clipPath)) {
    return FfmpegSource::openClip(*m_config.clipPath, true, std::move(clock), error);
  }
  if (m_config.simEndpoint && (chosen->displayName == kSimVisionDisplayName ||
                               chosen->displayName == kSimObstacleDisplayName)) {
    const uint32_t camera = chosen->displayName == kSimVisionDisplayName
                                ? simcamera::kVisionCamera
                                : simcamera::kObstacleCamera;
    return SimCamera::open(*m_config.simEndpoint, camera, request, error);
  }
  // What remains is a V4L2 device, whose display name serves as the path FFmpeg opens.
  return FfmpegSource::openDevice(chosen->displayName, request, std::move(clock), error);
}

}  // namespace vidgrab
