/*
 * Runs one photo request at a time on the GUI thread. Begin notes the slot and posts the message,
 * the handler looks the record up again by that slot, and TakePhoto returns the outcome that
 * completes the action. TakePhoto borrows the vision camera: it halts or closes it, grabs one
 * frame, saves it, then gives the camera back.
 */
#include "behaviors/photo_action.h"

#include "app/app_log.h"
#include "app/camera/camera_vision.h"
#include "app/images/image_file.h"
#include "behaviors/record_file_names.h"

namespace orvo::behaviors {

using platform::MessageKind;

CPhotoAction::CPhotoAction(PhotoEnvironment environment) : m_env(std::move(environment)) {
  m_env.dispatcher.SetHandler(MessageKind::WM_TAKE_PHOTO, [this](platform::GuiMessage&) {
    OnTakePhoto();
    return std::intptr_t{0};
  });
}

// The registered handler captures this object, so it is replaced by an empty one before the object
// goes.
CPhotoAction::~CPhotoAction() { m_env.dispatcher.SetHandler(MessageKind::WM_TAKE_PHOTO, {}); }

bool CPhotoAction::Begin(int slot) {
  m_slot = slot;
  return m_photoAction.Begin(m_env.dispatcher, MessageKind::WM_TAKE_PHOTO);
}

void CPhotoAction::OnTakePhoto() {
  // A message can arrive after its action has ended or its behaviour is no longer current; it then
  // takes no photo.
  if (m_photoAction.IsDone() || !m_env.behaviorCurrent || !m_env.behaviorCurrent()) return;
  CBehavior* record = m_env.record ? m_env.record(m_slot) : nullptr;
  if (record == nullptr) return;
  m_photoAction.Complete(TakePhoto(*record) ? 1 : 0);
}

bool CPhotoAction::TakePhoto(CBehavior& record) {
  app::CCameraVision* cameras = m_env.cameras;
  if (cameras == nullptr || !cameras->VisionThreadRunning()) {
    app::LogPrintf("No vision camera for taking photo");
    return false;
  }
  int cameraWidth = 0, cameraHeight = 0;
  const int cameraPreset = cameras->GetCameraResolution(app::kVisionCamera, &cameraWidth, &cameraHeight);
  const int preset = record.PhotoResolution;
  // Equal presets settle it except for CR_CUSTOM, where the sizes must match too: custom 800x600
  // against a camera at custom 640x480 is not its own resolution, so the camera is reopened.
  const bool ownResolution =
      preset == CVideoCapture::CR_DEVICE_DEFAULT || (preset == cameraPreset && preset != CVideoCapture::CR_CUSTOM) ||
      (preset == CVideoCapture::CR_CUSTOM && cameraPreset == CVideoCapture::CR_CUSTOM &&
       record.PhotoHorizontalResolution == cameraWidth && record.PhotoVerticalResolution == cameraHeight);

  bool result = false;
  bool captured = false;
  if (ownResolution) {
    cameras->StopVisionThread();
    captured = cameras->CaptureVisionFrame(1000);
    if (!captured) app::LogPrintf("Error capturing photo");
  } else {
    cameras->CloseVisionCamera();
    if (!cameras->OpenVisionCameraForPhoto(preset, record.PhotoHorizontalResolution, record.PhotoVerticalResolution)) {
      app::LogPrintf("Error resetting camera resolution to take photo");
      app::LogPrintf("Error capturing photo");
    } else {
      captured = cameras->CaptureVisionFrame(1000);
      if (!captured) app::LogPrintf("Error capturing photo");
    }
  }

  if (captured) {
    const std::string path =
        MakeRecordFilePath(record, RecordKind::Photo, m_env.programFolder, m_env.fromPeer && m_env.fromPeer());
    app::LogPrintf("Saving photo as %s", path.c_str());
    if (!app::SaveImageFile(cameras->VisionFrame(), record.PhotoFormat, path, record.PhotoJpgQuality,
                            record.PhotoJpgSmoothing, true, nullptr)) {
      app::LogPrintf("Could not save photo, error writing to file");
    } else {
      // Set before mailing, so the path of a saved photo is kept even when the mail makes the
      // result false.
      m_lastPath = path;
      result = true;
      if (record.RecordSendEmail != 0) {
        if (!m_env.mail.Ready()) {
          app::LogPrintf("Cannot send photo, outgoing email is not fully configured");
          result = false;
        } else if (record.RecordEmailAddress.empty()) {
          // With no address nothing is logged, but the action still completes with 0.
          result = false;
        } else {
          app::LogPrintf("Sending photo to %s", record.RecordEmailAddress.c_str());
          result = m_env.mail.send(record.RecordEmailAddress, kPhotoSubject, path);
        }
      }
    }
  }

  // Reached after failures too. It must undo the same branch that was taken above, and only after
  // the frame has been saved.
  if (ownResolution) {
    cameras->StartVisionThread();
  } else {
    cameras->CloseVisionCamera();
    cameras->OpenVisionCamera(false);
  }
  return result;
}

}  // namespace orvo::behaviors
