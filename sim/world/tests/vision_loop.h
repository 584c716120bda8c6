#pragma once
// The robot's main road with the picture path, in one process on one virtual clock: the room
// renders the vision camera's picture at the robot's true pose; live vision (object library,
// recognition engine liborvolib.so, the camera component and its frame handlers) turns each
// picture into detections; the motion action runs a behaviour's motion on the robot core and
// is fed the detections as the run engine feeds it (objects from the vision frame message,
// colour blobs from the vision pass) and switches the collision detector, which the vision pass
// feeds and the robot core asks; outside a behaviour motion the program's camera feeds hand
// recognised objects to the object tracker as they do for the demonstration errand, so object
// commands issued on the robot core directly see them too; the control step drives the
// simulated boards, and the boards move the body in the room.
//
// The test thread is every thread at once: each Step advances the clock by one control period
// and runs the control step; every frame period it also runs one pass of the vision camera
// thread (CCameraVision::ProcessVisionFrame) on a freshly rendered picture, whose frame message
// the frame handlers take at once (the test thread is the GUI thread of the dispatcher).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "program/assembly/camera_feeds.h"
#include "app/camera/tests/camera_fixture.h"
#include "app/recognition/live_vision.h"
#include "app/tests/recording_control_host.h"
#include "behaviors/behavior.h"
#include "behaviors/motion_action.h"
#include "behaviors/tests/recording_motion_owner.h"
#include "robot/bump_detector.h"
#include "sim/world/testing/closed_loop_rig.h"

namespace orvo::sim::world::testing {

struct VisionLoopOptions {
  ClosedLoopOptions room;
  int frameWidth = 320;
  int frameHeight = 240;
  std::uint32_t framePeriodMs = 100;  // one vision pass per this many ms of the clock
};

class VisionLoop {
 public:
  explicit VisionLoop(VisionLoopOptions options = {});
  ~VisionLoop();

  // False (with the reason in Error()) when the room, the robot or the engine are missing.
  bool Ready() const { return m_error.empty(); }
  const std::string& Error() const { return m_error; }

  ClosedLoopRig& Rig() { return m_rig; }
  app::CLiveVision& Vision() { return *m_vision; }
  app::CCameraVision& Cameras() { return *m_vision->Cameras(); }
  behaviors::CMotionAction& Motion() { return *m_motion; }
  robot::BumpDetector& Collisions() { return m_collisions; }

  // Adds an image file to the object library (distance in centimetres: how far from the camera
  // the object fills the picture as it fills the file) and trains it.
  bool AddObject(const std::string& imageFile, const std::string& name, float distanceCm);
  // A colour the vision pass looks for (as the run engine's colour target list holds it).
  void AddColorTarget(vision::ColorRef colour, int minPixels, int tolerance);

  // Starts the record's motion as the run engine does; the command's status.
  int StartMotion(const behaviors::CBehavior& record);
  // Steps until the motion is done (true) or `maxMs` of the clock have passed.
  bool RunUntilDone(std::uint32_t maxMs);
  // One control period, with a vision pass when one is due.
  void Step();
  // The motion action's text-interface events ("move done", "move error ...").
  std::vector<std::string> MotionEvents() const { return m_owner.Events(); }

  // Changes each picture before the vision pass sees it (null: none), e.g. something held in
  // front of an object.
  void SetPictureFilter(std::function<void(RgbImage&)> filter) { m_filter = std::move(filter); }

  // Counts since the start.
  int Frames() const { return m_frames; }
  int ObjectSightings() const { return m_objectSightings; }  // object events fed to the action
  int ColorSightings() const { return m_colorSightings; }    // colour blob lists fed
  std::uint64_t LastObjectSightingMs() const { return m_lastObjectSightingMs; }  // clock time

 private:
  class ColorFeed;
  class CollisionFeed;
  void VisionPass();
  void FeedObjects(std::span<const app::DetectionEvent> events);

  static VisionLoopOptions WithCollisions(VisionLoopOptions options, robot::BumpDetector& detector);

  robot::BumpDetector m_collisions;
  VisionLoopOptions m_options;
  std::string m_error;
  ClosedLoopRig m_rig;
  app::testing::CameraFixture m_camera;
  platform::testing::TempDir m_folder;
  app::testing::RecordingControlHost m_controls;
  std::unique_ptr<ColorFeed> m_colorFeed;
  std::unique_ptr<CollisionFeed> m_collisionFeed;
  std::unique_ptr<app::CLiveVision> m_vision;
  behaviors::ManualDriveSettings m_drivePage;
  behaviors::testing::RecordingMotionOwner m_owner;
  std::unique_ptr<behaviors::CMotionAction> m_motion;
  std::unique_ptr<app::CCameraFeeds> m_errandFeed;
  app::CDib24Bitmap m_frame;
  app::CDib24Bitmap m_working;
  std::function<void(RgbImage&)> m_filter;
  std::uint64_t m_nextFrameMs = 0;
  std::uint64_t m_lastObjectSightingMs = 0;
  int m_frames = 0;
  int m_objectSightings = 0;
  int m_colorSightings = 0;
};

// The distance [cm] from the vision camera at which an object `widthCm` wide fills its
// picture's width: an image file of the object alone, trained with this distance, gives true
// distance estimates.
double FillDistance(double widthCm);

// The pose's distance [cm] and bearing [rad, + to the left] to a point of the room.
double DistanceTo(const Pose& pose, double x, double y);
double BearingTo(const Pose& pose, double x, double y);

}  // namespace orvo::sim::world::testing
