#pragma once
// The three actions that act outside the robot: run a program, take a photo, record a video,
// with the main window's steps between them and the run engine:
//   LaunchProgram         the run-program action starts on its worker;
//   TakePhoto(slot)       the photo action posts WM_TAKE_PHOTO (taken on the GUI thread);
//   RecordVideo(slot)     the video action is prepared and WM_RECORD_VIDEO posted; its handler
//                         OnRecordVideo hands the vision camera to the recording;
//   HandOnFinishedVideo   a finished clip is mailed when asked and the vision camera reopened;
//   ForgetFinishedVideo   at Stop: the same without the mail.
// The photo and the video get the slot, since they may advance the record's sequence number.
// GUI thread only.

#include <functional>
#include <string>

#include "behaviors/photo_action.h"
#include "behaviors/run_program_action.h"
#include "behaviors/video_record_action.h"

namespace orvo::app {
class CCameraVision;
class CameraViewSink;
}  // namespace orvo::app

namespace orvo::behaviors {

// The photo's surroundings, and the view that shows a recording's preview.
struct LaunchRecordEnvironment : PhotoEnvironment {
  app::CameraViewSink* views = nullptr;
};

class CLaunchRecordActions {
 public:
  explicit CLaunchRecordActions(LaunchRecordEnvironment environment);
  ~CLaunchRecordActions();
  CLaunchRecordActions(const CLaunchRecordActions&) = delete;
  CLaunchRecordActions& operator=(const CLaunchRecordActions&) = delete;

  CRunProgramAction& RunProgram() { return m_runProgramAction; }
  CPhotoAction& Photo() { return m_photo; }
  CVideoRecordAction& Video() { return m_videoAction; }

  bool LaunchProgram(const std::string& commandLine);
  bool TakePhoto(int slot);
  bool RecordVideo(int slot);
  void OnRecordVideo();
  bool HandOnFinishedVideo();
  void ForgetFinishedVideo();
  bool CameraHandedToVideo() const { return m_bCameraHandedToVideo; }

 private:
  void ReopenVisionCamera();

  LaunchRecordEnvironment m_env;
  CRunProgramAction m_runProgramAction;
  CPhotoAction m_photo;
  CVideoRecordAction m_videoAction;
  bool m_bCameraHandedToVideo = false;
};

}  // namespace orvo::behaviors
