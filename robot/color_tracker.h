#pragma once
// Follows the largest blob of a colour for the colour goal controllers: the vision camera
// thread hands over each frame's blob list (Update), the controllers read the track on the
// control thread (Get). The blob's column gives the bearing; with the robot's pose the blob is
// also placed in the odometry frame at an assumed distance of 200 cm and handed to the target
// record.
//
// A process-wide instance (Instance); tests make their own. Every operation holds the tracker's
// mutex; the pose source is called with it held.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "robot/pose_source.h"
#include "vision/color_blob.h"

namespace orvo::robot {

class TargetRecord;

// The copy that Get hands out.
struct ColorTrack {
  bool detected = false;
  double bearing = 0.0;      // [rad], positive = to the left
  double fieldOfView = 0.0;  // [rad]
  std::uint32_t area = 0;    // [pixels] of the largest blob's box
  std::uint32_t timeStamp = 0;  // timer ms of the last sighting
};

class ColorTracker {
 public:
  static constexpr double kAssumedDistance = 200.0;  // [cm]
  // The camera side reports only the frames in which the colour is found: a sighting older
  // than this no longer counts as detected.
  static constexpr std::uint32_t kLostAfterMs = 1000;

  // The process-wide tracker, with config.txt [hardware] fov, the system clock and the
  // process-wide target record.
  static ColorTracker* Instance();

  ColorTracker(double fovDegrees, TargetRecord& targetRecord,
               const platform::MonotonicClock& clock = platform::SystemMonotonicClock());

  // The pose used by Update; empty detaches.
  void SetPoseSource(PoseSource source);

  // One frame's blobs in a frame `frameWidth` pixels wide. An empty list only clears
  // `detected`.
  void Update(const std::vector<vision::ColorBlob>& blobs, int frameWidth);
  // The track; `detected` only while the last sighting is at most kLostAfterMs old.
  ColorTrack Get() const;
  void Reset();

 private:
  const double m_fov;
  const double m_halfViewTangent;
  TargetRecord& m_targetRecord;
  const platform::MonotonicClock& m_clock;

  mutable std::mutex m_lock;
  PoseSource m_poseSource;
  ColorTrack m_track;
};

}  // namespace orvo::robot
