/*
 * Carries out remote control's calls on this program's components, both for a robot being
 * controlled and for a PC that shows one. Calls meant for an optional component are dropped when
 * it is null. The picture methods share state: the robot's last vision view, the size of the frame
 * its detections refer to, and whether a still image covers the view. A vision view is stored when
 * it arrives, and detections that come later are drawn over that copy.
 */
#include "program/assembly/remote_control_host.h"

#include <filesystem>

#include <cstring>

#include "app/app_log.h"
#include "app/settings/voice_names.h"
#include "capture/video_capture.h"
#include "platform/number_text.h"
#include "app/camera/camera_view_payload.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/skin_geometry.h"
#include "platform/program_folder.h"
#include "remote/remote_file_packet.h"

namespace orvo::app {

void CRemoteControlHost::StopBehaviors() {
  m_parts.engine.StopBehaviors();
  // A drive by hand for a controller ends too.
  if (m_parts.motion != nullptr) m_parts.motion->Drive(0);
}

void CRemoteControlHost::ReceiveBehaviors(const remote::RemoteFileHeader& file) {
  // The received contents go through a file of fixed name in the program folder, because the
  // behaviour set loads from a path. The file is removed whether or not saving it worked.
  const std::string path = m_parts.programFolder + behaviors::kReceiveBehaviorsFile;
  if (remote::SaveFileContents(file, platform::NativePath(path))) m_parts.behaviors.ReceiveBehaviors(path);
  std::error_code error;
  // The overload with an error code is used so that a file that is missing or cannot be removed
  // raises no exception.
  std::filesystem::remove(platform::NativePath(path), error);
}

void CRemoteControlHost::SetSoundEnabled(bool on) {
  if (m_parts.indicators != nullptr) m_parts.indicators->SetSoundEnabled(on);
}

void CRemoteControlHost::SetRecognitionEnabled(bool on) {
  if (m_parts.indicators != nullptr) m_parts.indicators->SetRecognitionEnabled(on);
}

void CRemoteControlHost::SetServerConnection(PacketSink* connection) {
  if (m_parts.indicators != nullptr) m_parts.indicators->SetServerConnection(connection);
}

void CRemoteControlHost::SetClientConnection(PacketSink* connection) {
  if (m_parts.indicators != nullptr) m_parts.indicators->SetClientConnection(connection);
}

void CRemoteControlHost::OnMotionStatus(int status) {
  if (m_parts.indicators != nullptr) m_parts.indicators->OnMotionStatus(status);
}

void CRemoteControlHost::Drive(std::uint32_t directionBits) {
  if (m_parts.motion != nullptr) m_parts.motion->Drive(directionBits);
}

void CRemoteControlHost::ForceIndicators() {
  if (m_parts.indicators != nullptr) m_parts.indicators->ForceIndicators();
}

std::pair<std::uint32_t, std::uint32_t> CRemoteControlHost::VisionViewSize() const {
  // The frame's own size: the coordinates of the detections (the views may be sent smaller).
  CCameraVision* cameras = m_parts.vision.Cameras();
  if (cameras == nullptr) return {0, 0};
  const CDib24Bitmap& frame = cameras->VisionFrame();
  // Negative sizes are raised to 0 before the cast: -1 would otherwise become 4294967295.
  return {static_cast<std::uint32_t>(std::max(frame.Width(), 0)), static_cast<std::uint32_t>(std::max(frame.Height(), 0))};
}

void CRemoteControlHost::RestartCameras() {
  // Both cameras are closed before vision is started, so that it starts again from closed cameras
  // and not on top of open ones.
  m_parts.vision.CloseVisionCamera();
  m_parts.vision.CloseObstacleCamera();
  m_parts.mainDlg.StartVision(false);
}

void CRemoteControlHost::ShowRemoteCameraView(const PacketView& packet) {
  std::string error;
  std::optional<RemoteView> view = DecodeRemoteCameraView(packet, &error);
  if (!view) {
    // The text is passed as an argument to "%s", so a percent sign inside it is not taken for a
    // format.
    if (!error.empty()) LogPrintf("%s", error.c_str());
    return;
  }
  // This copy must come before the next statement, which moves the frame away. Only the vision
  // camera's view is kept, as detections are drawn over that one alone.
  if (view->camera == kVisionCamera) m_remoteVision = view->frame;
  if (m_parts.cameraViews != nullptr) m_parts.cameraViews->ShowCameraView(view->camera, {std::move(view->frame), {}});
}

std::vector<std::string> CRemoteControlHost::CameraNames() {
  // Enumerated on each call, so that the names returned do not come from an earlier enumeration.
  m_parts.cameraPage.EnumerateCameras();
  return m_parts.cameraPage.CameraNames();
}

std::vector<std::string> CRemoteControlHost::VoiceNames() {
  std::vector<std::string> names;
  EnumerateVoices(names);
  return names;
}

std::vector<std::string> CRemoteControlHost::CompressorLines() {
  std::vector<std::string> lines;
  // The lambda captures nothing, so the vector reaches it through `user`. The name is put last in
  // the line, after four numbers separated by spaces. Four ints take at most 11 characters each
  // and their spaces 4 more, 48 in all, so the 64 added to the name's length are enough.
  const auto add = [](void* user, const char* name, long capabilities, long keyFrameRate, long pFramesPerKey,
                      int quality) {
    static_cast<std::vector<std::string>*>(user)->push_back(
        platform::FormatC(std::strlen(name) + 64, "%d %d %d %d %s", static_cast<int>(capabilities),
                          static_cast<int>(keyFrameRate), static_cast<int>(pFramesPerKey), quality, name));
    return 1;
  };
  // A capture object of its own: the camera thread's is never touched from here.
  CVideoCapture capture;
  capture.enumVideoCompressors(add, &lines);
  return lines;
}

void CRemoteControlHost::ShowStillImage(const CDib24Bitmap& image) {
  // Set even when there is no view to draw on, since ClearStillImage and ShowingStill go by this
  // flag and not by what was drawn.
  m_bShowingStill = true;
  if (m_parts.cameraViews != nullptr) m_parts.cameraViews->ShowCameraView(kVisionCamera, {image, {}});
}

void CRemoteControlHost::ClearStillImage() {
  // Without a still there is nothing to undo, and the view is left as it is. Otherwise the robot's
  // last view is put back, or, if none is stored or views are not shown, the vision view is just
  // invalidated.
  if (!m_bShowingStill) return;
  m_bShowingStill = false;
  if (m_parts.cameraViews != nullptr && !m_remoteVision.IsEmpty()) {
    m_parts.cameraViews->ShowCameraView(kVisionCamera, {m_remoteVision, {}});
  } else {
    m_parts.frame.Invalidate(kVisionView);
  }
}

void CRemoteControlHost::InvalidateView(int camera) {
  // Dropping the stored view also keeps later detections from being drawn over it, and
  // ClearStillImage from bringing it back, until another vision view arrives.
  if (camera == kVisionCamera) m_remoteVision = CDib24Bitmap();
  m_parts.frame.Invalidate(camera == kVisionCamera ? kVisionView : kObstacleView);
}

void CRemoteControlHost::ShowRemoteDetections(const PacketView& packet) {
  CCameraFrames* frames = m_parts.vision.Frames();
  // Without camera frames a default distance estimate is used, so the detections can still be
  // decoded and listed.
  const DistanceEstimate distance = frames != nullptr ? frames->Environment().distance : DistanceEstimate();
  std::optional<RemoteDetections> detections = DecodeRemoteDetections(
      packet, m_parts.vision.Library(), distance, m_parts.sight, m_parts.vision.LibraryChanging());
  // The list is reset only after decoding has succeeded, so a packet that cannot be decoded leaves
  // the previous lines standing.
  if (!detections) return;
  m_parts.controls.ResetItems(ids::kDetectionList);
  for (const std::string& line : detections->lines) m_parts.controls.AddItem(ids::kDetectionList, line);
  // The lines above are listed in any case; drawing also needs somewhere to show the view, a
  // stored picture and a non-empty overlay.
  if (m_parts.cameraViews != nullptr && !m_remoteVision.IsEmpty() && !detections->overlay.empty()) {
    // The overlay is in the robot's frame coordinates: with an announced size of 640 x 480 and a
    // picture of 320 x 240, the point (320, 240) belongs at (160, 120).
    m_parts.cameraViews->ShowCameraView(
        kVisionCamera, {m_remoteVision, OverlayOnPicture(std::move(detections->overlay), m_remoteViewSize,
                                                         ViewSize{m_remoteVision.Width(), m_remoteVision.Height()})});
  }
}

void CRemoteControlHost::SetRemoteViewSize(std::uint32_t width, std::uint32_t height) {
  m_remoteViewSize = ViewSize{static_cast<int>(width), static_cast<int>(height)};
}

void CRemoteControlHost::ShowRobotPosition(double x, double y) {
  if (m_parts.indicators != nullptr) m_parts.indicators->ShowRobotPosition(x, y);
}

void CRemoteControlHost::ShowBatteryStatus(double level, bool charging) {
  if (m_parts.indicators != nullptr) m_parts.indicators->ShowBatteryStatus(level, charging);
}

void CRemoteControlHost::EndRemoteTryIt() {
  // Sets the state directly and does not go through the run engine, unlike StopBehaviors; the
  // controls are updated after it so that they follow the new state.
  m_parts.behaviors.SetRunState(behaviors::kRunStopped);
  m_parts.behaviors.UpdateBehaviorControls();
}

void CRemoteControlHost::ShowBehaviorsCompleted() {
  m_parts.prompts.Notify(behaviors::kBehaviorsCompletedText, PromptIcon::Information);
}

void CRemoteControlHost::CloseLocalCameras() {
  m_parts.vision.CloseVisionCamera();
  m_parts.vision.CloseObstacleCamera();
}

}  // namespace orvo::app
