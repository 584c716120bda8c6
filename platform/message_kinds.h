#pragma once
// The kinds of message that other threads hand to the GUI thread, numbered as the program's
// window messages are (WM_USER + n), so that a logged number reads the same everywhere.

#include <string>

namespace orvo::platform {

inline constexpr int kWmUser = 0x0400;

enum class MessageKind : int {
  WM_VISION_FRAME = kWmUser + 101,         // vision camera thread, after each frame (sent)
  WM_SPEECH_EVENT = kWmUser + 102,         // speech recogniser notification
  WM_SNAPSHOT_TAKEN = kWmUser + 103,       // vision camera thread, with the frame (sent)
  WM_TAKE_PHOTO = kWmUser + 104,           // photo action, on the GUI thread
  WM_OBSTACLE_FRAME = kWmUser + 105,       // obstacle camera thread (sent)
  WM_RECORD_VIDEO = kWmUser + 106,         // a behaviour step, on the GUI thread
  WM_RC_SERVER_CONNECTED = kWmUser + 107,  // remote-control server connection and its ticker
  WM_RC_SERVER_PACKET = kWmUser + 108,
  WM_RC_SERVER_CLOSED = kWmUser + 109,
  WM_RC_SERVER_TICK = kWmUser + 110,
  WM_RC_CLIENT_CONNECTED = kWmUser + 111,  // remote-control client connection and its ticker
  WM_RC_CLIENT_PACKET = kWmUser + 112,
  WM_RC_CLIENT_CLOSED = kWmUser + 113,
  WM_RC_CLIENT_TICK = kWmUser + 114,
  WM_CALIBRATION_FRAME = kWmUser + 115,    // either camera thread
  WM_MOTION_STATUS = kWmUser + 116,        // a manual drive ended with a failure
  WM_LOG_LINE = kWmUser + 117,             // a log line from a thread other than the GUI thread
  WM_API_CONNECTED = kWmUser + 118,        // text command server thread
  WM_API_LINE = kWmUser + 119,
  WM_API_CLOSED = kWmUser + 120,
  WM_API_EVENTS = kWmUser + 121,           // any thread that queued a text-interface event line
  WM_LOG_ERROR = kWmUser + 122,            // the log file could not be written (text to show)
  WM_ERRAND_MESSAGE = kWmUser + 123,       // the demonstration errand's message box (text to show)
  WM_VIDEO_PREVIEW = kWmUser + 130,        // a video recording's preview frame (posted, one at a time)
  // From another copy of the program that was started while this one runs.
  WM_COPYDATA = 0x004A,                    // a behaviour file handed over (text: its path)
  WM_APP_EXCLUSION = 0xC000,               // come to the front; answers its own number
};

// "WM_LOG_LINE (WM_USER+117)"; a number that names no kind gives "message 1234".
std::string MessageKindName(MessageKind kind);

}  // namespace orvo::platform
