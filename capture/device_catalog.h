#pragma once
// The cameras the library can open: V4L2 devices, and the synthetic, clip and simulated-room
// cameras when they are enabled. Devices are named by display name; no name means the first device.

#include "capture/capture_clock.h"
#include "capture/frame_source.h"
#include "capture/v4l2_devices.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vidgrab {

struct DeviceInfo {
  std::string friendlyName;
  std::string displayName;
};

class DeviceCatalog {
 public:
  virtual ~DeviceCatalog() = default;

  virtual std::vector<DeviceInfo> list() = 0;

  // Opens the device with that display name (nullptr: the first device). On failure returns
  // null and says why in `error`.
  virtual std::unique_ptr<FrameSource> open(const char* displayName, const OpenRequest& request,
                                            std::shared_ptr<CaptureClock> clock,
                                            std::string& error) = 0;
};

// Display names of the stand-in cameras.
inline constexpr const char* kSyntheticDisplayName = "synthetic:0";
inline constexpr const char* kClipDisplayNamePrefix = "clip:";
inline constexpr const char* kSimVisionDisplayName = "sim:vision";
inline constexpr const char* kSimObstacleDisplayName = "sim:obstacle";

class SystemDeviceCatalog final : public DeviceCatalog {
 public:
  struct Config {
    V4l2ScanConfig v4l2;
    std::optional<std::string> synthetic;  // synthetic camera settings, when enabled
    std::optional<std::string> clipPath;   // clip camera's file, when enabled
    std::optional<std::string> simEndpoint;  // the room simulator's camera socket, when enabled
  };

  explicit SystemDeviceCatalog(Config config) : m_config(std::move(config)) {}

  // V4L2 as found on this machine; the stand-ins from ORVO_SYNTHETIC_CAMERA, ORVO_CLIP_CAMERA and
  // ORVO_SIM_CAMERA.
  static Config configFromEnvironment();

  std::vector<DeviceInfo> list() override;
  std::unique_ptr<FrameSource> open(const char* displayName, const OpenRequest& request,
                                    std::shared_ptr<CaptureClock> clock,
                                    std::string& error) override;

 private:
  Config m_config;
};

}  // namespace vidgrab
