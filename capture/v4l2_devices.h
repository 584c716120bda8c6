#pragma once
// Finding V4L2 capture devices: the nodes under /sys/class/video4linux, asked VIDIOC_QUERYCAP,
// keeping those that capture video (not metadata, output or memory-to-memory nodes). A device's
// friendly name is its card name; its display name is its /dev/v4l/by-id link when there is one
// (stable across reboots and re-plugging), else its /dev node.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vidgrab {

struct V4l2Capability {
  std::string card;
  uint32_t capabilities = 0;  // the node's own (device_caps when the driver reports them)
};

struct V4l2ScanConfig {
  std::string classDir = "/sys/class/video4linux";
  std::string devDir = "/dev";
  std::string byIdDir = "/dev/v4l/by-id";
  // Opens the node and asks VIDIOC_QUERYCAP; false when it cannot.
  std::function<bool(const std::string& node, V4l2Capability& capability)> queryCapability;
};

struct V4l2Device {
  std::string friendlyName;
  std::string displayName;
};

// The default VIDIOC_QUERYCAP query.
bool queryV4l2Capability(const std::string& node, V4l2Capability& capability);

// True for a node whose own capabilities say it captures video.
bool isV4l2CaptureNode(uint32_t capabilities);

// Capture devices in the order of their node numbers.
std::vector<V4l2Device> scanV4l2Devices(const V4l2ScanConfig& config);

}  // namespace vidgrab
