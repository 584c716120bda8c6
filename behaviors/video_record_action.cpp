/*
 * Records one clip on a worker thread and leaves the result for the GUI thread to pick up. Prepare
 * copies what the worker will need, and Start runs Execute, which records into a temporary file
 * while it polls the library and the stop event. Its exits go through Finish, which settles the
 * file and raises the finished flag; HandOnClip later mails the clip and clears that flag. Between
 * Prepare and Start the action already counts as started and not yet done.
 */
#include "behaviors/video_record_action.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/app_log.h"
#include "app/camera/camera_view.h"
#include "app/camera/camera_vision.h"
#include "behaviors/record_file_names.h"

namespace orvo::behaviors {

namespace {

// The name a clip is recorded under until it is complete: beside the file, short enough for
// any folder the file itself fits in.
std::string TemporaryPathFor(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // For /clips/a.avi in process 42 this gives /clips/.orvo-recording-42.avi; a path without a
  // slash gives a bare name. Staying in the same folder lets Finish use a plain rename, which
  // cannot cross file systems, and the process id keeps two running programs apart.
  return folder + ".orvo-recording-" + std::to_string(::getpid()) + ".avi";
}

bool Exists(const std::string& path) {
  std::error_code error;
  // With the error_code overload a failed lookup does not throw but reads as "not there".
  return std::filesystem::exists(path, error);
}

}  // namespace

CVideoRecordAction::CVideoRecordAction(VideoEnvironment environment)
    : m_env(std::move(environment)), m_preview(m_env.dispatcher, [views = m_env.views](app::CDib24Bitmap frame) {
        if (views == nullptr) return;
        app::CameraViewDrawing drawing;
        drawing.frame = std::move(frame);
        views->ShowCameraView(app::kVisionCamera, std::move(drawing));
      }) {}

// The worker uses members of this class, so it is stopped here, before they are destroyed.
CVideoRecordAction::~CVideoRecordAction() { CThreadAction::Stop(); }

void CVideoRecordAction::Prepare(CBehavior& record, const VideoCamera& camera) {
  CThreadAction::Stop();  // the worker reads what is set here
  m_filePath = MakeRecordFilePath(record, RecordKind::Video, m_env.programFolder, m_env.fromPeer && m_env.fromPeer());
  m_record = record;
  m_camera = camera;
  m_bFinished.store(false);
  app::LogPrintf("Saving video as %s", m_filePath.c_str());
  m_bPrepared = true;
}

void CVideoRecordAction::Start() {
  // Without a Prepare, or after a Stop that withdrew it, nothing is started.
  if (!m_bPrepared) return;
  // Clears the last clip's result, so that HandOnClip cannot take it for this one's.
  m_result.store(0);
  CThreadAction::Start();
  m_bPrepared = false;
}

bool CVideoRecordAction::IsDone() { return !m_bPrepared && CThreadAction::IsDone(); }

bool CVideoRecordAction::WasStarted() { return m_bPrepared || CAction::WasStarted(); }

void CVideoRecordAction::Stop() {
  m_bPrepared = false;
  CThreadAction::Stop();
}

bool CVideoRecordAction::HandOnClip() {
  bool sending = false;
  // The mail settings are those copied in Prepare, so a later edit of the behaviour does not
  // redirect this clip.
  if (GetResult() != 0 && m_record.RecordSendEmail != 0 && !m_record.RecordEmailAddress.empty()) {
    if (m_env.mail.Ready()) {
      app::LogPrintf("Sending video to %s", m_record.RecordEmailAddress.c_str());
      sending = m_env.mail.send(m_record.RecordEmailAddress, kVideoSubject, m_filePath);
    } else {
      app::LogPrintf("Cannot send video, outgoing email is not fully configured");
    }
  }
  ClearFinished();
  return sending;
}

int CVideoRecordAction::Execute() {
  const CBehavior& record = m_record;
  CVideoCapture* capture = m_camera.capture;
  // An empty temporary name tells Finish that there is no file to settle; it still raises the
  // finished flag, so the GUI side can go on.
  if (capture == nullptr) return Finish(false, {});
  if (!PathFitsFileSystem(m_filePath)) {
    app::LogPrintf("Video file name too long for the file system: %s", m_filePath.c_str());
    return Finish(false, {});
  }
  int preset = m_camera.preset;
  int width = m_camera.width;
  int height = m_camera.height;
  // A resolution of 0 in the record means the camera's own setting. The sizes are held in locals
  // because the library gets pointers to them.
  if (record.VideoResolution != 0) {
    preset = record.VideoResolution;
    width = record.VideoHorizontalResolution;
    height = record.VideoVerticalResolution;
  }
  const std::string temporary = TemporaryPathFor(m_filePath);
  // Removes a leftover of the same name, which Finish could otherwise take for this recording.
  std::remove(temporary.c_str());
  const CapturePreview preview = m_preview.Preview();
  const std::string& device = m_camera.deviceName;
  // Switched-off options are passed as 0 for the data rate and -1 for quality and key frames. A
  // negative data rate is raised to 0 before the cast, since -5 would turn into a huge unsigned
  // number.
  const int started = capture->motionCapture(
      device.empty() ? nullptr : device.c_str(), temporary.c_str(), record.RecordDuration * 1000,
      static_cast<CVideoCapture::CaptureResolution>(preset), &width, &height, record.VideoFramesPerSecond,
      record.VideoCompressor.empty() ? nullptr : record.VideoCompressor.c_str(),
      record.VideoSetDataRate != 0 ? static_cast<unsigned>(std::max(record.VideoDataRate, 0)) : 0u,
      record.VideoSetQuality != 0 ? record.VideoQuality : -1,
      record.VideoSetKeyframeRate != 0 ? record.VideoKeyframeRate : -1, &preview, 0, 0, 0, 0, 0, nullptr, 0);
  if (started == 0) {
    capture->resetDevice();
    return Finish(false, temporary);
  }
  m_preview.SetShowing(true);
  bool success = false;
  for (;;) {
    // Checked before each wait, so a Stop is noticed after about 100 ms at most. It leaves success
    // false, so a stopped clip counts as a failed one.
    if (m_stopEvent.IsSet()) {
      capture->stop();
      break;
    }
    const int event = capture->checkEvent();  // waits up to 100 ms
    if (event == 1) {
      success = true;
      break;
    }
    if (event < 0) break;  // device lost or stalled: the clip ends unsuccessfully
  }
  // The device is released before Finish moves the file and raises the flag on which the GUI
  // thread goes on.
  capture->resetDevice();
  m_preview.SetShowing(false);
  return Finish(success, temporary);
}

int CVideoRecordAction::Finish(bool success, const std::string& temporary) {
  if (!temporary.empty() && Exists(temporary)) {
    // A complete clip replaces an older one; what a failed recording got is kept only where it
    // replaces nothing.
    if (success || !Exists(m_filePath)) {
      std::error_code error;
      std::filesystem::rename(temporary, m_filePath, error);
      // When the rename fails, an older clip stays as it was, the new one is dropped and the
      // recording counts as failed.
      if (error) {
        app::LogPrintf("Could not save video as %s: %s", m_filePath.c_str(), error.message().c_str());
        std::remove(temporary.c_str());
        success = false;
      }
    } else {
      std::remove(temporary.c_str());
    }
  }
  app::LogPrintf("%s", success ? kVideoSucceededText : kVideoFailedText);
  // Raised only after the file has its final name or is gone, because the GUI thread may act on
  // the flag at once.
  m_bFinished.store(true);
  return success ? 1 : 0;
}

}  // namespace orvo::behaviors
