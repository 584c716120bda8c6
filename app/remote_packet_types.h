#pragma once
// The remote-control packet types: the whole table of what the robot PC (R, the server) and a
// controlling PC (C, the client) exchange. Every packet is a u32 type, a u32 length and that
// many data bytes, little-endian; the data's form is given beside each type.

#include <cstdint>

namespace orvo::app {

enum RemotePacketType : std::uint32_t {
  RP_LOGIN = 0,                    // C to R: text "%d %s": protocol version, a blank, the password digest
  RP_LOGIN_BAD_PASSWORD = 1,       // R to C: none
  RP_LOGIN_VERSION_MISMATCH = 2,   // R to C: none
  RP_LOGIN_ACCEPTED = 3,           // R to C: none
  RP_LOGOUT = 4,                   // C to R: none
  RP_KEEPALIVE = 5,                // C to R: none; ignored by the robot
  RP_VIEW_RAW = 6,                 // R to C: the vision camera's view, 16-bit raw (CameraViewPayload)
  RP_VIEW_JPEG = 7,                // R to C: the vision camera's view, JPEG
  RP_VIEW_STOPPED = 8,             // R to C: no more vision views
  RP_OBSTACLE_VIEW_RAW = 9,        // as 6 to 8 for the obstacle camera
  RP_OBSTACLE_VIEW_JPEG = 10,
  RP_OBSTACLE_VIEW_STOPPED = 11,
  RP_DRIVE = 12,                   // C to R: u32 manual-drive direction bits (0 stops)
  RP_SPEECH = 13,                  // C to R: text, a phrase recognised on the controlling PC
  RP_BEHAVIORS = 14,               // both ways: file packet holding a behaviour file
  // 15: no packet of this number exists.
  RP_TRY_IT = 16,                  // both ways: u32 behaviour slot
  RP_RUN = 17,                     // both ways: none
  RP_STOP = 18,                    // both ways: none
  RP_SIGNAL_LOST = 19,             // R to C: none
  RP_TRY_IT_DONE = 20,             // R to C: none
  RP_DETECTIONS = 21,              // R to C: the frame's detection events, 48 bytes each
  RP_POSITION = 22,                // R to C: f64 x, f64 y of the robot [cm]
  RP_BATTERY = 23,                 // R to C: f64 level (0 to 1), u32 charging flag, 4 reserved bytes
  RP_COLOR_SNAPSHOT_REQUEST = 24,  // C to R: none
  RP_COLOR_SNAPSHOT = 25,          // R to C: TaggedImagePayload
  RP_COLOR_SNAPSHOT_FAILED = 26,   // R to C: none
  RP_ROBOT_STATUS = 27,            // R to C: u32 status of a finished manual or behaviour motion
  RP_LIBRARY_GUID = 28,            // R to C: text, the robot's library identity
  RP_LIBRARY_INDEX = 29,           // R to C: file packet, the object library index
  RP_LIBRARY_INDEX_UPDATE = 30,    // C to R: file packet, index after an object was modified
  RP_LIBRARY_INDEX_DELETE = 31,    // C to R: file packet, index after an object was deleted
  RP_LIBRARY_INDEX_ADD = 32,       // C to R: file packet, index after a snapshot object was added
  RP_LIBRARY_IMAGE_INFO = 33,      // R to C: file packet without contents (time, size, path)
  RP_LIBRARY_END = 34,             // R to C: none
  RP_THUMBNAIL_REQUEST = 35,       // C to R: text "%d %d %s": width, height, image path
  RP_THUMBNAIL = 36,               // R to C: NamedImagePayload
  RP_IMAGE_REQUEST = 37,           // C to R: text, image path
  RP_IMAGE = 38,                   // R to C: NamedImagePayload
  RP_OBJECT_SNAPSHOT_REQUEST = 39, // C to R: none
  RP_OBJECT_SNAPSHOT = 40,         // R to C: TaggedImagePayload
  RP_OBJECT_SNAPSHOT_FAILED = 41,  // R to C: none
  RP_SAVE_SNAPSHOT = 42,           // C to R: text, image path for the last object snapshot
  RP_SAVE_SNAPSHOT_RESULT = 43,    // R to C: u32 result
  RP_SOUND_STATE = 44,             // both ways: u32 sound on (non-zero) or off
  RP_RECOGNITION_STATE = 45,       // both ways: u32 recognition on (non-zero) or off
  RP_BEHAVIORS_COMPLETED = 46,     // R to C: none
  RP_SETTINGS_REQUEST = 47,        // C to R: none
  RP_COMPRESSORS_REQUEST = 48,     // C to R: none
  RP_SETTING = 49,                 // both ways: one setting, its key with its NUL, then its value bytes
  RP_CAMERA_NAME = 50,             // R to C: text, one camera name
  RP_VOICE_NAME = 51,              // R to C: text, one voice name
  RP_COMPRESSOR = 52,              // R to C: text "%d %d %d %d %s", one video compressor
  RP_SETTINGS_END = 53,            // both ways: none
  RP_SETTINGS_CANCEL = 54,         // C to R: none
  RP_RESTART_SOUND = 55,           // C to R: none
  RP_RESTART_CAMERAS = 56,         // C to R: none
  RP_LOG_LINE = 57,                // R to C: text, one line of the robot's log
  RP_FEATURES_REQUEST = 58,        // C to R: u32 object library index (0 = newest)
  RP_FEATURES = 59,                // R to C: 16-byte feature lines (four i32)
  RP_FEATURES_ERROR = 60,          // R to C: text, error message (may be empty)
  RP_VIEW_SIZE = 61,               // R to C: u32 width, u32 height of the vision view
  RP_PLAY = 62,                    // C to R: text, sound file name, a newline, phrase to speak
  RP_NONE = 0x7fffffff,            // never sent: "no packet"
};

}  // namespace orvo::app
