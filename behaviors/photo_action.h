#pragma once
// The photo a behaviour takes: Begin posts WM_TAKE_PHOTO to the GUI thread, whose handler
// OnTakePhoto takes the photo with the vision camera while the vision thread waits, saves it
// (and mails it when asked) and completes the action with the result.
//
// TakePhoto:
//   1. No vision thread: "No vision camera for taking photo", FALSE.
//   2. At the camera's own resolution only the vision thread is stopped; at another one the
//      camera is closed and opened again at the photo's ("Error resetting camera resolution to
//      take photo" when that fails).
//   3. One frame is grabbed into the vision frame ("Error capturing photo").
//   4. The file is named (record_file_names.h) and saved ("Saving photo as %s").
//   5. Mail when asked: "Sending photo to %s" with the mail queued; without email "Cannot send
//      photo, outgoing email is not fully configured" (the file is saved all the same).
//   6. The vision thread restarted, or the camera opened again at its own resolution.
// GUI thread only.

#include <functional>
#include <string>

#include "behaviors/behavior.h"
#include "behaviors/window_message_action.h"
#include "platform/gui_dispatcher.h"

namespace orvo::app {
class CCameraVision;
}

namespace orvo::behaviors {

inline constexpr const char* kPhotoSubject = "Photo from Orvo";
inline constexpr const char* kVideoSubject = "Video from Orvo";

// Photos and clips by mail: `ready` says whether outgoing email is configured and running;
// `send` queues a message with the file attached and starts sending (true when it started).
// Either null: there is no email.
struct RecordMail {
  std::function<bool()> ready;
  std::function<bool(const std::string& to, const std::string& subject, const std::string& attachment)> send;
  bool Ready() const { return ready && send && ready(); }
};

struct PhotoEnvironment {
  platform::GuiDispatcher& dispatcher;
  app::CCameraVision* cameras = nullptr;  // null: no vision camera
  std::string programFolder;              // ends with "/"
  // The record of a slot (null: none) and whether a behaviour is current.
  std::function<CBehavior*(int slot)> record;
  std::function<bool()> behaviorCurrent;
  // The behaviour set came from another computer (its file names are confined).
  std::function<bool()> fromPeer;
  RecordMail mail;
};

class CPhotoAction {
 public:
  // Registers the WM_TAKE_PHOTO handler.
  explicit CPhotoAction(PhotoEnvironment environment);
  ~CPhotoAction();
  CPhotoAction(const CPhotoAction&) = delete;
  CPhotoAction& operator=(const CPhotoAction&) = delete;

  CWindowMessageAction& Action() { return m_photoAction; }
  // Posts the request for the slot's record; true when posted.
  bool Begin(int slot);
  // The WM_TAKE_PHOTO handler.
  void OnTakePhoto();
  bool TakePhoto(CBehavior& record);
  // Where the last photo was saved (empty before the first).
  const std::string& LastPath() const { return m_lastPath; }

 private:
  PhotoEnvironment m_env;
  CWindowMessageAction m_photoAction;
  int m_slot = -1;
  std::string m_lastPath;
};

}  // namespace orvo::behaviors
