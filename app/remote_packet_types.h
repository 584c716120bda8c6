#pragma once
// Numbers of the remote-control packet types that code outside the remote-control link builds
// or reads. The link's complete table of types belongs here as well; it grows with that code.

#include <cstdint>

namespace orvo::app {

enum RemotePacketType : std::uint32_t {
  RP_VIEW_RAW = 6,              // robot to controller: the vision camera's view, 16-bit raw
  RP_VIEW_JPEG = 7,             // robot to controller: the vision camera's view, JPEG
  RP_VIEW_STOPPED = 8,          // robot to controller: no more vision views
  RP_OBSTACLE_VIEW_RAW = 9,     // as 6 to 8 for the obstacle camera
  RP_OBSTACLE_VIEW_JPEG = 10,
  RP_OBSTACLE_VIEW_STOPPED = 11,
  RP_DETECTIONS = 21,           // robot to controller: the frame's detection events, 48 bytes each
  RP_SETTING = 49,              // both ways: one setting, its key with its NUL, then its value bytes
  RP_VIEW_SIZE = 61,            // robot to controller: u32 width, u32 height of the vision view
};

}  // namespace orvo::app
