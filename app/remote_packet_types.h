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
  RP_DRIVE = 12,              // C to R: u32 manual-drive direction bits (0 stops)
  RP_DETECTIONS = 21,           // robot to controller: the frame's detection events, 48 bytes each
  RP_POSITION = 22,           // R to C: f64 x, f64 y of the robot [cm]
  RP_BATTERY = 23,            // R to C: f64 level (0 to 1), u32 charging flag, 4 reserved bytes
  RP_ROBOT_STATUS = 27,       // R to C: u32 status of a finished manual or behaviour motion
  RP_SOUND_STATE = 44,        // both ways: u32 sound on (non-zero) or off
  RP_RECOGNITION_STATE = 45,  // both ways: u32 recognition on (non-zero) or off
  RP_SETTING = 49,              // both ways: one setting, its key with its NUL, then its value bytes
  RP_VIEW_SIZE = 61,            // robot to controller: u32 width, u32 height of the vision view
};

}  // namespace orvo::app
