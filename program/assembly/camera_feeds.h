#pragma once
// What the camera threads feed beyond the main window: the collision detector takes every
// vision frame while it is switched on (vision camera thread); the motion action takes the
// blobs of each colour target found (vision camera thread) and passes on what belongs to the
// motion it runs (its recognised objects come from the run engine's frame matching).
// Outside a behaviour motion the object tracker is the demonstration errand's: while it follows
// no object (the errand waits for a drink) every recognised object goes to it, and while it
// follows one, that object's sightings with a distance.

#include <vector>

#include "app/camera/camera_vision.h"
#include "app/camera/detection_lines.h"

namespace orvo::behaviors {
class CMotionAction;
}
namespace orvo::robot {
class BumpDetector;
class ObjectTracker;
}  // namespace orvo::robot

namespace orvo::app {

class CCameraFeeds final : public CollisionFrameSink, public ColorTrackerSink {
 public:
  // Any may be null (nothing is fed there). All must outlive the camera threads.
  CCameraFeeds(robot::BumpDetector* collisions, behaviors::CMotionAction* motion, robot::ObjectTracker* objects);

  // --- CollisionFrameSink (vision camera thread) ---
  bool IsEnabled() const override;
  void AddFrame(const CDib24Bitmap& frame) override;

  // --- ColorTrackerSink (vision camera thread) ---
  void UpdateColorTarget(vision::ColorRef colour, const std::vector<vision::ColorBlob>& blobs,
                         int frameWidth) override;

  // A recognised object of the frame in the handler (GUI thread): the errand's sightings.
  void OnObjectSighted(const ObjectSighting& sighting, int frameWidth);

 private:
  robot::BumpDetector* const m_collisions;
  behaviors::CMotionAction* const m_motion;
  robot::ObjectTracker* const m_objects;
};

}  // namespace orvo::app
