/*
 * Finds the cameras among the V4L2 nodes and gives each a readable name and a path to open it by.
 * A scan lists the class directory, keeps names of the form videoN, sorts them by number, then
 * queries each node and drops those that do not answer or do not capture. By-id links are read
 * once beforehand into a map keyed by resolved target, so each node is matched by its own resolved
 * path. Directory errors are taken as an empty or shortened list, not thrown.
 */
#include "capture/v4l2_devices.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vidgrab {
namespace fs = std::filesystem;

namespace {

// "video12" -> 12; -1 for names of other nodes (vbi, radio, ...).
int videoNodeNumber(const std::string& name) {
  if (name.rfind("video", 0) != 0 || name.size() == 5) return -1;
  int number = -1;
  const char* begin = name.data() + 5;
  const char* end = name.data() + name.size();
  // The digits must reach the end of the name: "video1a" stops early and gives -1, as does a
  // number too large for int. "video-5" does parse, as -5, which the caller's number >= 0 test
  // drops.
  const auto [stop, error] = std::from_chars(begin, end, number);
  return error == std::errc() && stop == end ? number : -1;
}

// The by-id link of every node it points to (the first by name when several do).
std::map<std::string, std::string> byIdLinks(const std::string& byIdDir) {
  std::map<std::string, std::string> links;
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(byIdDir, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(it->path());
  }
  // emplace keeps the first link stored for a target, so sorting makes that choice independent of
  // directory order.
  std::sort(entries.begin(), entries.end());
  for (const fs::path& link : entries) {
    const fs::path target = fs::canonical(link, ec);
    if (!ec) links.emplace(target.string(), link.string());
  }
  return links;
}

}  // namespace

bool queryV4l2Capability(const std::string& node, V4l2Capability& capability) {
  // O_NONBLOCK keeps the open from waiting on the device, and O_CLOEXEC keeps the descriptor out
  // of child processes.
  const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  v4l2_capability cap{};
  int result;
  do {
    result = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
  } while (result < 0 && errno == EINTR);
  ::close(fd);
  if (result < 0) return false;
  const char* card = reinterpret_cast<const char*>(cap.card);
  // The length is bounded by the array in case the card name fills it without a terminating zero.
  capability.card.assign(card, strnlen(card, sizeof cap.card));
  // The general field describes the whole physical device, so a camera's metadata node would show
  // the capture bit there too.
  capability.capabilities =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  return true;
}

bool isV4l2CaptureNode(uint32_t capabilities) {
  const uint32_t notCapture = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_VIDEO_OUTPUT_MPLANE |
                              V4L2_CAP_VIDEO_M2M | V4L2_CAP_VIDEO_M2M_MPLANE;
  return (capabilities & V4L2_CAP_VIDEO_CAPTURE) && !(capabilities & notCapture) &&
         (capabilities & (V4L2_CAP_STREAMING | V4L2_CAP_READWRITE));
}

std::vector<V4l2Device> scanV4l2Devices(const V4l2ScanConfig& config) {
  // Pairs sort by number first, which puts video2 before video10; sorting the names alone would
  // reverse them.
  std::vector<std::pair<int, std::string>> nodes;
  std::error_code ec;
  for (fs::directory_iterator it(config.classDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const int number = videoNodeNumber(name);
    if (number >= 0) nodes.emplace_back(number, name);
  }
  std::sort(nodes.begin(), nodes.end());

  const auto links = byIdLinks(config.byIdDir);
  const auto query = config.queryCapability ? config.queryCapability : queryV4l2Capability;
  std::vector<V4l2Device> devices;
  for (const auto& [number, name] : nodes) {
    const std::string node = (fs::path(config.devDir) / name).string();
    V4l2Capability capability;
    if (!query(node, capability) || !isV4l2CaptureNode(capability.capabilities)) continue;
    // Resolved like the map's keys, or a node reached through a symlinked directory would miss its
    // link.
    const fs::path canonical = fs::weakly_canonical(node, ec);
    const auto link = links.find(ec ? node : canonical.string());
    devices.push_back({capability.card.empty() ? name : capability.card,
                       link != links.end() ? link->second : node});
  }
  return devices;
}

}  // namespace vidgrab
