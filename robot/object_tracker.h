#pragma once
// Follows one recognised object by name for the object goal controllers: the camera side
// reports each frame's detection (Update, on the GUI thread), the controllers read the track on
// the control thread (Get). A sighting gives the bearing from the object's column in the
// picture, the distance the recognition estimated, and, with the robot's pose, the object's
// position in the odometry frame, which is also handed to the target record. While the object
// is out of view the bearing and distance are re-derived from that position and the pose, so
// the robot can still steer toward it by dead reckoning.
//
// A process-wide instance (Instance); tests make their own. Every operation holds the tracker's
// mutex; the pose source is called with it held.

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "robot/pose_source.h"

namespace orvo::robot {

class TargetRecord;

// The copy that Get hands out.
struct ObjectTrack {
  std::string seenName;
  bool found = false;
  double bearing = 0.0;   // [rad], positive = to the left
  double distance = 0.0;  // [cm]
  double x = 0.0;         // [cm] in the odometry frame
  double y = 0.0;
  std::uint32_t timeStamp = 0;  // timer ms of the last sighting (0: none since the reset)
};

class ObjectTracker {
 public:
  // The process-wide tracker, with config.txt [hardware] fov, the system clock and the
  // process-wide target record.
  static ObjectTracker* Instance();

  ObjectTracker(double fovDegrees, TargetRecord& targetRecord,
                const platform::MonotonicClock& clock = platform::SystemMonotonicClock());

  // The pose used by Update; empty detaches.
  void SetPoseSource(PoseSource source);

  // The object to track (empty: none); resets the track.
  void SetObjectName(const std::string& name);
  std::string GetObjectName() const;
  // Forgets the track; the names stay.
  void Reset();

  // One frame's result: `found` with the object's centre column `x` in a frame `frameWidth`
  // pixels wide at `distance` [cm]; `name` (may be null) is what was seen.
  void Update(bool found, const char* name, int x, int frameWidth, double distance);

  // The track; with `pose`, bearing and distance are first re-derived from the stored position.
  ObjectTrack Get(const Pose* pose = nullptr);

  double FieldOfView() const { return m_fov; }  // [rad]

 private:
  // Forgets the sighting and the position; m_lock held.
  void ClearTrack();
  void Rederive(const Pose& pose);

  const double m_fov;
  const double m_halfViewTangent;
  TargetRecord& m_targetRecord;
  const platform::MonotonicClock& m_clock;

  mutable std::mutex m_lock;
  PoseSource m_poseSource;
  std::string m_objectName;
  ObjectTrack m_track;
  bool m_positionValid = false;
};

}  // namespace orvo::robot
