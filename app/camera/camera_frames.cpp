/*
 * Turns the camera threads' messages into window updates and calls to optional hooks on the GUI
 * thread. The constructor gives the dispatcher a handler for each message kind, and each handler
 * forwards to an On method; the destructor removes them. Vision and obstacle pictures are read
 * from the cameras object, while snapshot and calibration messages bring their own frame.
 */
#include "app/camera/camera_frames.h"

#include "app/main_window/control_ids.h"

namespace orvo::app {
namespace {

using platform::GuiMessage;
using platform::MessageKind;

// The destructor clears handlers by this list, so a kind registered in the constructor must stand
// here too, or its handler would outlive the object.
constexpr MessageKind kKinds[] = {MessageKind::WM_VISION_FRAME, MessageKind::WM_OBSTACLE_FRAME,
                                  MessageKind::WM_SNAPSHOT_TAKEN, MessageKind::WM_CALIBRATION_FRAME};

}  // namespace

CCameraFrames::CCameraFrames(CameraFramesEnvironment environment) : m_env(std::move(environment)) {
  // A message without a detections payload counts as a frame with no events and width 0: the list
  // is still emptied and the view redrawn.
  m_env.dispatcher.SetHandler(MessageKind::WM_VISION_FRAME, [this](GuiMessage& message) -> std::intptr_t {
    const auto* payload = message.PayloadAs<DetectionsPayload>();
    OnVisionFrame(payload != nullptr ? std::span<const DetectionEvent>(payload->events)
                                     : std::span<const DetectionEvent>(),
                  payload != nullptr ? payload->frameWidth : 0);
    return 0;
  });
  m_env.dispatcher.SetHandler(MessageKind::WM_OBSTACLE_FRAME, [this](GuiMessage&) -> std::intptr_t {
    OnObstacleFrame();
    return 0;
  });
  m_env.dispatcher.SetHandler(MessageKind::WM_SNAPSHOT_TAKEN, [this](GuiMessage& message) -> std::intptr_t {
    if (const auto* payload = message.PayloadAs<FramePayload>()) OnSnapshotTaken(payload->frame);
    return 0;
  });
  m_env.dispatcher.SetHandler(MessageKind::WM_CALIBRATION_FRAME, [this](GuiMessage& message) -> std::intptr_t {
    if (const auto* payload = message.PayloadAs<FramePayload>()) OnCalibrationFrame(payload->frame);
    return 0;
  });
}

CCameraFrames::~CCameraFrames() {
  // The handlers capture this, so none may stay registered once the object is gone.
  for (const MessageKind kind : kKinds) m_env.dispatcher.SetHandler(kind, {});
}

void CCameraFrames::OnVisionFrame(std::span<const DetectionEvent> events, int frameWidth) {
  // Returning before the reset leaves the last detections in the list after a stop.
  if (m_env.cameras.VisionStopRequested()) return;
  m_env.controls.ResetItems(ids::kDetectionList);
  for (const DetectionEvent& event : events) {
    if (auto line = DetectionListLine(event, m_env.library, m_env.distance)) {
      m_env.controls.AddItem(ids::kDetectionList, *line);
    }
    // Skips only the tracker feed; the event's list line is already added.
    if (!m_env.objectSighted) continue;
    if (auto sighting = ObjectSightingOf(event, m_env.library, m_env.distance)) {
      m_env.objectSighted(*sighting, frameWidth);
    }
  }
  // Runs once per frame, after all sightings are handed on, and also when there are no events.
  if (m_env.matchDetections) m_env.matchDetections(events);
  DrawCameraView(kVisionCamera, m_env.cameras.VisionFrame(), events);
  if (m_env.viewDrawn) m_env.viewDrawn(kVisionCamera, m_env.cameras.VisionFrame(), events);
}

void CCameraFrames::OnObstacleFrame() {
  if (m_env.cameras.ObstacleStopRequested()) return;
  DrawCameraView(kObstacleCamera, m_env.cameras.ObstacleFrame(), {});
  if (m_env.viewDrawn) m_env.viewDrawn(kObstacleCamera, m_env.cameras.ObstacleFrame(), {});
}

void CCameraFrames::OnSnapshotTaken(const CDib24Bitmap& frame) {
  DrawCameraView(kVisionCamera, frame, {});
  if (m_env.snapshotTaken) m_env.snapshotTaken(frame);
}

void CCameraFrames::OnCalibrationFrame(const CDib24Bitmap& frame) {
  if (m_env.calibrationFrame) m_env.calibrationFrame(frame);
}

void CCameraFrames::DrawCameraView(int camera, const CDib24Bitmap& frame, std::span<const DetectionEvent> events) {
  if (m_env.views == nullptr) return;
  CameraViewDrawing drawing;
  // The sink receives the drawing by move, so it gets its own copy and the caller's frame stays
  // intact.
  drawing.frame.Copy(frame);
  if (camera == kVisionCamera) drawing.overlay = DetectionOverlay(events, m_env.sight);
  m_env.views->ShowCameraView(camera, std::move(drawing));
}

}  // namespace orvo::app
