#include "program/assembly/camera_feeds.h"

#include "behaviors/motion_action.h"
#include "robot/bump_detector.h"
#include "robot/object_tracker.h"

namespace orvo::app {

CCameraFeeds::CCameraFeeds(robot::BumpDetector* collisions, behaviors::CMotionAction* motion,
                           robot::ObjectTracker* objects)
    : m_collisions(collisions), m_motion(motion), m_objects(objects) {}

bool CCameraFeeds::IsEnabled() const { return m_collisions != nullptr && m_collisions->IsEnabled(); }

void CCameraFeeds::AddFrame(const CDib24Bitmap& frame) {
  if (m_collisions == nullptr) return;
  // The detector only reads the frame (the view type is shared with the drawing detectors).
  const vision::FrameView view{const_cast<std::uint8_t*>(frame.Bits()), frame.Width(), frame.Height(),
                               frame.RowBytes()};
  m_collisions->AddFrame(view);
}

void CCameraFeeds::UpdateColorTarget(vision::ColorRef colour, const std::vector<vision::ColorBlob>& blobs,
                                     int frameWidth) {
  if (m_motion != nullptr) m_motion->UpdateColorTarget(static_cast<int>(colour), blobs, frameWidth);
}

void CCameraFeeds::OnObjectSighted(const ObjectSighting& sighting, int frameWidth) {
  // While a behaviour motion runs, the run engine hands the sightings to the motion action,
  // which alone decides what the tracker gets.
  if (m_objects == nullptr || sighting.name.empty() || frameWidth <= 0) return;
  if (m_motion != nullptr && m_motion->Mode() == behaviors::MOTION_BEHAVIOR) return;
  // Otherwise the commands that follow an object come from the errand: with no object followed
  // (waiting for a drink) every sighting counts, else those of the object followed that carry a
  // distance (a sighting without one would put the object on the robot).
  const std::string followed = m_objects->GetObjectName();
  if (followed.empty() || (followed == sighting.name && sighting.distanceCm != 0.0)) {
    m_objects->Update(true, sighting.name.c_str(), sighting.centreX, frameWidth, sighting.distanceCm);
  }
}

}  // namespace orvo::app
