/*
 * Keeps the last sighting of one object and works out its bearing, distance and place in the
 * odometry frame. Update stores a sighting; once a position is known, frames without the object,
 * and Get with a pose, recompute bearing and distance through Rederive. All of it shares m_track
 * under m_lock.
 */
#include "robot/object_tracker.h"

#include <cmath>

#include "robot/config_file.h"
#include "robot/config_keys.h"
#include "robot/controllers/wheel_speeds.h"
#include "robot/target_record.h"

namespace orvo::robot {

ObjectTracker* ObjectTracker::Instance() {
  static ObjectTracker instance(ConfigFile::Open("config.txt")->Read(config::kFov),
                                *TargetRecord::Instance());
  return &instance;
}

// m_halfViewTangent is computed from m_fov, so m_fov must stay declared before it.
ObjectTracker::ObjectTracker(double fovDegrees, TargetRecord& targetRecord,
                             const platform::MonotonicClock& clock)
    : m_fov(fovDegrees * config::kDegree),
      m_halfViewTangent(std::tan(m_fov / 2.0)),
      m_targetRecord(targetRecord),
      m_clock(clock) {}

void ObjectTracker::SetPoseSource(PoseSource source) {
  std::lock_guard lock(m_lock);
  m_poseSource = std::move(source);
}

void ObjectTracker::SetObjectName(const std::string& name) {
  std::lock_guard lock(m_lock);
  m_objectName = name;
  ClearTrack();
}

std::string ObjectTracker::GetObjectName() const {
  std::lock_guard lock(m_lock);
  return m_objectName;
}

void ObjectTracker::Reset() {
  std::lock_guard lock(m_lock);
  ClearTrack();
}

void ObjectTracker::ClearTrack() {
  m_track.found = false;
  m_track.bearing = m_track.distance = m_track.x = m_track.y = 0.0;
  m_track.timeStamp = 0;
  m_positionValid = false;
}

void ObjectTracker::Rederive(const Pose& pose) {
  const double dx = m_track.x - pose.x;
  const double dy = m_track.y - pose.y;
  m_track.bearing = WrapOnce(std::atan2(dy, dx) - pose.theta);
  m_track.distance = std::sqrt(dx * dx + dy * dy);
}

void ObjectTracker::Update(bool found, const char* name, int x, int frameWidth,
                           double distance) {
  std::lock_guard lock(m_lock);
  m_track.found = found;
  if (name != nullptr) m_track.seenName = name;
  Pose pose;
  const bool havePose = m_poseSource && m_poseSource(&pose);
  if (!found) {
    // Only bearing and distance change here; the time stamp keeps the moment of the last real
    // sighting.
    if (m_positionValid && havePose) Rederive(pose);
    return;
  }
  const double half = frameWidth * 0.5;
  // Offset to the left of the view axis: with a 60 degree view, 640 pixels, x = 160 and 200 cm, it
  // is 160 * 0.577 * 200 / 320 = 57.7 cm, a bearing of about 16 degrees. A frame width of 0 gives
  // 0 instead of a division by zero.
  const double lateral =
      half > 0.0 ? (half - x) * m_halfViewTangent * distance / half : 0.0;
  m_track.bearing = std::atan2(lateral, distance);
  m_track.distance = distance;
  if (havePose) {
    // Turns the offsets (distance ahead, lateral to the left) by the heading, then adds the
    // robot's position.
    m_track.x = std::cos(pose.theta) * distance - std::sin(pose.theta) * lateral + pose.x;
    m_track.y = std::sin(pose.theta) * distance + std::cos(pose.theta) * lateral + pose.y;
    m_positionValid = true;
  }
  m_track.timeStamp = m_clock.TimerMs();
  m_targetRecord.Set(m_track.x, m_track.y);
}

ObjectTrack ObjectTracker::Get(const Pose* pose) {
  std::lock_guard lock(m_lock);
  // Without a computed position there is nothing to re-derive from: the origin would give a
  // made-up bearing.
  if (pose != nullptr && m_positionValid) Rederive(*pose);
  return m_track;
}

}  // namespace orvo::robot
