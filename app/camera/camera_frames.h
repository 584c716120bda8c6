#pragma once
// The GUI side of the camera threads: the handlers of their frame messages.
//   WM_VISION_FRAME     the detection list (1111) refilled with one line per object event, each
//                       recognised object handed to the trackers' feed, the run engine's
//                       matching (a seam, filled by the behaviours), the vision view drawn with
//                       the detections' overlay, then the remote-control hook;
//   WM_OBSTACLE_FRAME   the obstacle view drawn, then the remote-control hook;
//   WM_SNAPSHOT_TAKEN   the frame copy to the snapshot handler (the object library's);
//   WM_CALIBRATION_FRAME the frame copy to the Obstacle Avoidance page while it is open.
// Frames of a thread whose stop flag is raised are ignored. GUI thread only.

#include <functional>
#include <span>

#include "app/camera/camera_view.h"
#include "app/camera/camera_vision.h"
#include "app/camera/detection_lines.h"
#include "app/dialog/control_host.h"

namespace orvo::app {

struct CameraFramesEnvironment {
  platform::GuiDispatcher& dispatcher;
  ControlHost& controls;
  CCameraVision& cameras;
  const CObjectLibrary& library;
  const SightSettings& sight;
  DistanceEstimate distance;
  CameraViewSink* views = nullptr;
  // The run engine's per-frame matching (null until the behaviours are attached).
  std::function<void(std::span<const DetectionEvent>)> matchDetections;
  // After a view was drawn: the remote-control side sends it on (null without remote control).
  std::function<void(int camera, const CDib24Bitmap& frame, std::span<const DetectionEvent>)> viewDrawn;
  std::function<void(const CDib24Bitmap&)> snapshotTaken;
  // The Obstacle Avoidance page, while it is open; null otherwise.
  std::function<void(const CDib24Bitmap&)> calibrationFrame;
  // Every recognised object of a frame, in list order, with the frame's width: the motion
  // action's and the errand's tracker feed (null: none).
  std::function<void(const ObjectSighting&, int frameWidth)> objectSighted;
};

class CCameraFrames {
 public:
  explicit CCameraFrames(CameraFramesEnvironment environment);
  ~CCameraFrames();
  CCameraFrames(const CCameraFrames&) = delete;
  CCameraFrames& operator=(const CCameraFrames&) = delete;

  // The events of one frame `frameWidth` pixels wide.
  void OnVisionFrame(std::span<const DetectionEvent> events, int frameWidth);
  void OnObstacleFrame();
  void OnSnapshotTaken(const CDib24Bitmap& frame);
  void OnCalibrationFrame(const CDib24Bitmap& frame);
  void DrawCameraView(int camera, const CDib24Bitmap& frame, std::span<const DetectionEvent> events);

  CameraFramesEnvironment& Environment() { return m_env; }

 private:
  CameraFramesEnvironment m_env;
};

}  // namespace orvo::app
