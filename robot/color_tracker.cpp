/*
 * Reduces each frame's blob list to one track of the largest blob and estimates where that blob
 * lies in the odometry frame. Update writes the track and passes the position to the target
 * record; Get applies the age limit to the copy it returns, so a track expires without a further
 * Update.
 */
#include "robot/color_tracker.h"

#include <cmath>
#include <cstdlib>

#include "robot/config_file.h"
#include "robot/config_keys.h"
#include "robot/target_record.h"

namespace orvo::robot {

ColorTracker* ColorTracker::Instance() {
  static ColorTracker instance(ConfigFile::Open("config.txt")->Read(config::kFov),
                               *TargetRecord::Instance());
  return &instance;
}

ColorTracker::ColorTracker(double fovDegrees, TargetRecord& targetRecord,
                           const platform::MonotonicClock& clock)
    : m_fov(fovDegrees * config::kDegree),
      m_halfViewTangent(std::tan(m_fov / 2.0)),
      m_targetRecord(targetRecord),
      m_clock(clock) {}

void ColorTracker::SetPoseSource(PoseSource source) {
  std::lock_guard lock(m_lock);
  m_poseSource = std::move(source);
}

void ColorTracker::Update(const std::vector<vision::ColorBlob>& blobs, int frameWidth) {
  std::lock_guard lock(m_lock);
  m_track.detected = !blobs.empty();
  if (blobs.empty()) return;
  // The largest box; the first on a tie, and the first blob when every box is a line (area 0).
  const vision::ColorBlob* largest = &blobs.front();
  std::int64_t largestArea = -1;
  for (const vision::ColorBlob& blob : blobs) {
    const std::int64_t area = std::llabs(static_cast<std::int64_t>(blob.x2 - blob.x1) *
                                         static_cast<std::int64_t>(blob.y2 - blob.y1));
    if (area > largestArea) {
      largestArea = area;
      largest = &blob;
    }
  }
  m_track.area = static_cast<std::uint32_t>(largestArea);
  m_track.fieldOfView = m_fov;
  const double half = frameWidth * 0.5;
  const double offset = largest->cx - half;
  // The divisor half / tan(fov / 2) is the viewing distance in pixels. For a 62 degree view and
  // 640 pixels it is about 533, so cx = 480 gives -atan(160 / 533), about -0.29 rad, to the right.
  m_track.bearing = -std::atan2(offset, half / m_halfViewTangent);
  m_track.timeStamp = m_clock.TimerMs();
  Pose pose;
  // The order of the tests matters: an empty std::function throws when called, and a width of 0
  // would divide by zero below.
  if (half > 0.0 && m_poseSource && m_poseSource(&pose)) {
    const double lateral = -(offset / half) * m_halfViewTangent * kAssumedDistance;
    m_targetRecord.Set(
        std::cos(pose.theta) * kAssumedDistance - std::sin(pose.theta) * lateral + pose.x,
        std::sin(pose.theta) * kAssumedDistance + std::cos(pose.theta) * lateral + pose.y);
  }
}

ColorTrack ColorTracker::Get() const {
  std::lock_guard lock(m_lock);
  ColorTrack track = m_track;
  if (track.detected &&
      static_cast<std::uint32_t>(m_clock.TimerMs() - track.timeStamp) > kLostAfterMs) {
    track.detected = false;
  }
  return track;
}

void ColorTracker::Reset() {
  std::lock_guard lock(m_lock);
  m_track.detected = false;
  m_track.bearing = 0.0;
  m_track.area = 0;
  m_track.timeStamp = 0;
}

}  // namespace orvo::robot
