/*
 * Starts programs, photos and video recordings for the run engine and moves the vision camera
 * between vision and the recorder. A recording takes two steps: RecordVideo prepares the action
 * and posts a message, and OnRecordVideo later lends the camera and starts. m_bCameraHandedToVideo
 * remembers the loan until HandOnFinishedVideo or ForgetFinishedVideo gives the camera back.
 */
#include "behaviors/launch_record_actions.h"

#include "app/camera/camera_vision.h"

namespace orvo::behaviors {

using platform::MessageKind;

CLaunchRecordActions::CLaunchRecordActions(LaunchRecordEnvironment environment)
    : m_env(std::move(environment)),
      m_photo(m_env),
      m_videoAction(
          VideoEnvironment{m_env.dispatcher, m_env.programFolder, m_env.fromPeer, m_env.views, m_env.mail}) {
  m_env.dispatcher.SetHandler(MessageKind::WM_RECORD_VIDEO, [this](platform::GuiMessage&) {
    OnRecordVideo();
    return std::intptr_t{0};
  });
}

CLaunchRecordActions::~CLaunchRecordActions() {
  // The handler captures `this`, so it is removed before anything else is taken down.
  m_env.dispatcher.SetHandler(MessageKind::WM_RECORD_VIDEO, {});
  m_videoAction.Stop();
  m_runProgramAction.Stop();
}

bool CLaunchRecordActions::LaunchProgram(const std::string& commandLine) {
  m_runProgramAction.Launch(commandLine);
  return true;
}

bool CLaunchRecordActions::TakePhoto(int slot) { return m_photo.Begin(slot); }

bool CLaunchRecordActions::RecordVideo(int slot) {
  // Without a record for the slot nothing is prepared or posted. Missing cameras are no refusal:
  // the recording is then prepared with a default VideoCamera.
  CBehavior* record = m_env.record ? m_env.record(slot) : nullptr;
  if (record == nullptr) return false;
  VideoCamera camera;
  if (m_env.cameras != nullptr) {
    camera.capture = &m_env.cameras->VisionCapture();
    camera.deviceName = m_env.cameras->VisionDeviceName();
    camera.preset = m_env.cameras->GetCameraResolution(app::kVisionCamera, &camera.width, &camera.height);
  }
  m_videoAction.Prepare(*record, camera);
  m_env.dispatcher.Post(platform::GuiMessage(MessageKind::WM_RECORD_VIDEO));
  return true;
}

void CLaunchRecordActions::OnRecordVideo() {
  // A Stop since the request was posted unprepared the action: the camera stays with vision.
  if (!m_videoAction.IsPrepared()) return;
  if (m_env.cameras != nullptr) {
    m_env.cameras->LendVisionCapture();
    m_bCameraHandedToVideo = true;
  }
  m_videoAction.Start();
}

bool CLaunchRecordActions::HandOnFinishedVideo() {
  if (!m_videoAction.IsFinished() || !m_videoAction.IsDone()) return false;
  const bool sending = m_videoAction.HandOnClip();
  ReopenVisionCamera();
  return sending;
}

void CLaunchRecordActions::ForgetFinishedVideo() {
  m_videoAction.ClearFinished();
  ReopenVisionCamera();
}

void CLaunchRecordActions::ReopenVisionCamera() {
  if (!m_bCameraHandedToVideo) return;
  // Cleared first, so each loan is returned once and a further call does nothing.
  m_bCameraHandedToVideo = false;
  if (m_env.cameras == nullptr) return;
  m_env.cameras->ReturnVisionCapture();
  m_env.cameras->OpenVisionCamera(false);
}

}  // namespace orvo::behaviors
