#pragma once
// Numbers of the remote-control packet types that code outside the remote-control link builds
// or reads. The link's complete table of types belongs here as well; it grows with that code.

#include <cstdint>

namespace orvo::app {

enum RemotePacketType : std::uint32_t {
  RP_DRIVE = 12,              // C to R: u32 manual-drive direction bits (0 stops)
  RP_POSITION = 22,           // R to C: f64 x, f64 y of the robot [cm]
  RP_BATTERY = 23,            // R to C: f64 level (0 to 1), u32 charging flag, 4 reserved bytes
  RP_ROBOT_STATUS = 27,       // R to C: u32 status of a finished manual or behaviour motion
  RP_SOUND_STATE = 44,        // both ways: u32 sound on (non-zero) or off
  RP_RECOGNITION_STATE = 45,  // both ways: u32 recognition on (non-zero) or off
  RP_SETTING = 49,  // both ways: one setting, its key with its NUL, then its value bytes
};

}  // namespace orvo::app
