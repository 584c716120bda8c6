#pragma once
// CVideoRecordAction: a behaviour's video clip. The camera belongs to the vision thread, so the
// clip is recorded through the vision camera's capture object while the vision camera is closed:
//   Prepare (GUI thread, from the run engine) names the file and copies the record;
//   OnRecordVideo (the WM_RECORD_VIDEO handler) closes the vision camera and starts the worker,
//     but only while the action is still prepared (a Stop in between leaves the camera open);
//   Execute (worker) records the clip; it ends when the duration has passed, when the library
//     reports a failure (device lost, stalled) or at a Stop;
//   OnVideoFinished (GUI thread, from the run engine's sequencing) mails the clip when asked and
//     opens the vision camera again.
// The clip is recorded under a temporary name beside the file and renamed over it when it
// completes, so an older clip is replaced only by a complete one; what a failed recording got is
// kept only where there was no older clip.
//
// The preview: the library hands every frame to a callback on its streaming thread; a copy goes
// to the GUI thread as WM_VIDEO_PREVIEW (one pending at most, later frames are skipped until it
// has been drawn) and is drawn in the vision view while the recording runs.

#include <atomic>
#include <functional>
#include <string>

#include "behaviors/behavior.h"
#include "behaviors/photo_action.h"
#include "behaviors/preview_hand_over.h"
#include "behaviors/thread_action.h"
#include "capture/video_capture.h"
#include "platform/gui_dispatcher.h"

namespace orvo::app {
class CameraViewSink;
}

namespace orvo::behaviors {

inline constexpr const char* kVideoSucceededText = "Successfully finished recording video";
inline constexpr const char* kVideoFailedText = "Unsuccessfully finished recording video";

struct VideoEnvironment {
  platform::GuiDispatcher& dispatcher;
  std::string programFolder;  // ends with "/"
  std::function<bool()> fromPeer;
  app::CameraViewSink* views = nullptr;  // the preview's view (null: not shown)
  RecordMail mail;
};

// The vision camera as a recording starts from it.
struct VideoCamera {
  CVideoCapture* capture = nullptr;
  std::string deviceName;  // empty: the first device
  int preset = 0;          // its resolution setting, and the size of that setting
  int width = 0;
  int height = 0;
};

class CVideoRecordAction final : public CThreadAction {
 public:
  explicit CVideoRecordAction(VideoEnvironment environment);
  ~CVideoRecordAction() override;

  // GUI thread. Names the file (advancing the record's sequence number), copies the record.
  void Prepare(CBehavior& record, const VideoCamera& camera);
  void Start() override;
  bool IsDone() override;
  bool WasStarted() override;
  void Stop() override;

  bool IsPrepared() const { return m_bPrepared; }
  // A recording has ended and is still to be handed on.
  bool IsFinished() const { return m_bFinished.load(); }
  void ClearFinished() { m_bFinished.store(false); }
  std::string GetFilePath() const { return m_filePath; }
  // Mails the clip when it succeeded and the record asks for it; true when that started
  // sending. Clears the finished flag.
  bool HandOnClip();

 protected:
  int Execute() override;

 private:
  int Finish(bool success, const std::string& temporary);

  VideoEnvironment m_env;
  // Written by Prepare before the worker starts; read by the worker.
  CBehavior m_record;
  VideoCamera m_camera;
  std::string m_filePath;
  bool m_bPrepared = false;
  std::atomic<bool> m_bFinished{false};
  CPreviewHandOver m_preview;
};

}  // namespace orvo::behaviors
