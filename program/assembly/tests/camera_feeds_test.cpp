// The camera threads' feeds over the real parts: the synthetic camera's frames reach the
// collision detector and its red square the colour tracker through the motion action, on the
// vision camera thread; a box recognised by the engine in a frame reaches the object tracker
// from the frame handler: directly outside behaviour motions (the errand's wait with no object
// followed, then its own commands following the box) and through the motion action while a
// motion toward it runs. The robot core runs over the
// motor-board simulator on a virtual clock.

#include "program/assembly/camera_feeds.h"

#include <gtest/gtest.h>

#include "app/camera/camera_frames.h"
#include "app/camera/tests/camera_fixture.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/main_window_layout.h"
#include "app/objects/distance_unit.h"
#include "app/recognition/engine_image.h"
#include "app/tests/recording_control_host.h"
#include "behaviors/behavior_types.h"
#include "behaviors/motion_action.h"
#include "behaviors/tests/behavior_test_support.h"
#include "behaviors/tests/recording_motion_owner.h"
#include "robot/bump_detector.h"
#include "robot/tests/robot_rig.h"
#include "vision/obstacle_detector.h"

namespace orvo::app {
namespace {

using platform::GuiMessage;
using platform::MessageKind;
using testing::CameraFixture;
using testing::LoadFrame;
using testing::ScopedEnv;

constexpr vision::ColorRef kRed = vision::MakeColorRef(255, 0, 0);

class CameraFeedsTest : public ::testing::Test {
 protected:
  CameraFeedsTest() {
    m_parts.robot = &m_rig.Robot();
    m_parts.objectTracker = &m_rig.Objects();
    m_parts.colorTracker = &m_rig.Colors();
    m_parts.collisions = &m_bumps;
    m_parts.obstacles = &m_obstacles;
    m_motion = std::make_unique<behaviors::CMotionAction>(m_owner, m_page, m_parts);
    m_feeds = std::make_unique<CCameraFeeds>(&m_bumps, m_motion.get(), &m_rig.Objects());
    // The wheels turn: the collision detector uses every frame.
    m_bumps.SetWheelSource([](double* left, double* right) { *left = *right = 10.0; });
  }
  ~CameraFeedsTest() override {
    m_feeds.reset();
    m_motion.reset();
  }

  // A behaviour that turns toward a colour or an object.
  static behaviors::CBehavior FaceToward(int colour, const std::string& object) {
    behaviors::CBehavior b;
    b.Name = "Look";
    b.MoveType = behaviors::MOVE_ROTATE_TOWARD;
    b.MoveTowardColor = colour;
    b.MoveTowardObjectName = object;
    b.MotionDetectCollisions = 1;
    b.MotionDetectBumpSensitivity = 50;
    return b;
  }

  robot::testing::RobotRig m_rig;
  behaviors::ManualDriveSettings m_page;
  behaviors::testing::RecordingMotionOwner m_owner;
  robot::BumpDetector m_bumps;
  vision::ObstacleDetector m_obstacles;
  behaviors::MotionActionParts m_parts;
  std::unique_ptr<behaviors::CMotionAction> m_motion;
  std::unique_ptr<CCameraFeeds> m_feeds;
};

TEST_F(CameraFeedsTest, SyntheticFramesReachTheCollisionDetectorAndTheColourTracker) {
  ASSERT_TRUE(m_rig.Ready());
  ScopedEnv camera("ORVO_SYNTHETIC_CAMERA", "sizes=160x120;realtime=0;format=bgr24");
  CameraFixture fixture(testing::SyntheticCameras);
  CameraVisionEnvironment environment = fixture.Environment();
  fixture.m_recognitionOn = false;
  CCameraVision vision(std::move(environment));
  vision.SetFeeds(m_feeds.get(), m_feeds.get());
  {
    std::lock_guard lock(vision.ColorTargetLock());
    vision.ColorTargets().push_back(ColorTarget{kRed, 20, 30, 4});
  }
  // The motion action switches the collision detector on and follows the red colour.
  ASSERT_EQ(m_motion->StartBehaviorMotion(FaceToward(static_cast<int>(kRed), ""), 160, 120), robot::RS_SUCCESS);
  ASSERT_TRUE(m_bumps.IsEnabled());
  ASSERT_FALSE(m_rig.Colors().Get().detected);

  int frames = 0, colourEvents = 0;
  fixture.m_dispatcher.SetHandler(MessageKind::WM_VISION_FRAME, [&](GuiMessage& message) -> std::intptr_t {
    ++frames;
    for (const DetectionEvent& event : message.PayloadAs<DetectionsPayload>()->events) {
      if (event.Type() == kDetectColor && event.Index() == 4) ++colourEvents;
    }
    return 0;
  });
  vision.OpenVisionCamera(false);
  ASSERT_TRUE(vision.VisionThreadRunning());
  while (frames < 8) fixture.m_dispatcher.WaitAndPump(std::chrono::milliseconds(50));
  vision.CloseCameras();

  EXPECT_GE(colourEvents, 8);
  const robot::ColorTrack track = m_rig.Colors().Get();
  EXPECT_TRUE(track.detected);
  EXPECT_GT(track.area, 0u);
  // Every frame grabbed while the wheels turned went through the collision detector (a
  // detection in between would restart its count, and Detect was never asked).
  EXPECT_GE(m_bumps.FrameCount(), 8);

  // Once the motion is stopped the colour no longer reaches the tracker.
  m_motion->Stop();
  EXPECT_FALSE(m_bumps.IsEnabled());
  EXPECT_FALSE(m_feeds->IsEnabled());
}

class RecognisedBoxTest : public CameraFeedsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_rig.Ready());
    ASSERT_TRUE(m_binding.Load(std::string(ENGINE_FOLDER) + "/liborvolib.so"));
    m_fixture.m_engine = &m_binding.Functions();
    // box.png trained as the library's only entry (tag 0), "Beer", one metre away at this size.
    const CDib24Bitmap box = LoadFrame("images/box.png");
    const RecognizerFunctions& f = m_binding.Functions();
    RecognizerImage* image = f.RecognizerCreateImage(box.Height(), box.Width(), POOL_CALLER);
    FillEngineImage(box, *image);
    image->tag = 0;
    f.RecognizerAddModel(image, 1);
    f.RecognizerFreePool(POOL_CALLER);
    auto entry = std::make_unique<CObjectLibraryEntry>();
    entry->m_name = "Beer";
    entry->m_distance = 1.0f;
    entry->m_distanceUnit = kMeters;
    m_library.AddEntry(std::move(entry));
  }
  void TearDown() override {
    if (m_binding.IsLoaded()) m_binding.Functions().RecognizerFreePool(POOL_CALLER);
    m_binding.Unload();
  }

  // One vision pass over box_in_scene.png (512 pixels wide), whose events the frame handler
  // hands to the feeds.
  void RecogniseScene(CCameraVision& vision) {
    CDib24Bitmap scene = LoadFrame("images/box_in_scene.png"), working;
    vision.UpdateRecognitionBand(scene.Height());
    ASSERT_TRUE(vision.ProcessVisionFrame({}, scene, working));
  }

  CameraFixture m_fixture{[] { return std::vector<CaptureDeviceName>{}; }};
  testing::ScriptedPrompts m_prompts;
  CRecognizerBinding m_binding{m_prompts, [] {}};
  testing::RecordingControlHost m_controls{MainWindowLayout()};
  CObjectLibrary m_library{m_controls, m_fixture.m_prompts, m_fixture.m_dir.Path() + "/"};
};

TEST_F(RecognisedBoxTest, ReachesTheObjectTrackerWhileItFollowsNothingOrItsOwnObject) {
  CCameraVision vision(m_fixture.Environment());
  CCameraFrames frames(CameraFramesEnvironment{
      m_fixture.m_dispatcher, m_controls, vision, m_library, m_fixture.m_sight.Settings(),
      [](const CObjectLibraryEntry*, int) { return 1.5f; }, nullptr, nullptr, nullptr, nullptr, nullptr,
      [this](const ObjectSighting& sighting, int width) { m_feeds->OnObjectSighted(sighting, width); }});
  vision.SetRecognitionOn(true);  // the recognition button, as the main window hands it on
  // The errand's wait: the tracker follows nothing, every recognised object is its sighting.
  m_rig.Objects().SetObjectName("");
  RecogniseScene(vision);
  ASSERT_EQ(m_controls.ItemCount(ids::kDetectionList), 1);
  robot::ObjectTrack track = m_rig.Objects().Get();
  EXPECT_TRUE(track.found);
  EXPECT_EQ(track.seenName, "Beer");
  EXPECT_DOUBLE_EQ(track.distance, 150.0);  // 1.5 m
  // The box's centre lies left of the middle of the 512-pixel frame: a bearing to the left.
  EXPECT_GT(track.bearing, 0.0);

  // The errand follows another object: the box does not reach the tracker; it follows the box
  // (its own command, no behaviour motion): the box does.
  m_rig.Objects().SetObjectName("Fridge");
  RecogniseScene(vision);
  EXPECT_FALSE(m_rig.Objects().Get().found);
  m_rig.Objects().SetObjectName("Beer");
  RecogniseScene(vision);
  EXPECT_TRUE(m_rig.Objects().Get().found);

  // A behaviour motion toward the box: its sightings are the run engine's to hand to the motion
  // action (once per frame); the feeds stay out of it.
  ASSERT_EQ(m_motion->StartBehaviorMotion(FaceToward(-1, "Beer"), 512, 384), robot::RS_SUCCESS);
  EXPECT_EQ(m_rig.Objects().GetObjectName(), "Beer");
  EXPECT_FALSE(m_rig.Objects().Get().found);
  RecogniseScene(vision);
  EXPECT_FALSE(m_rig.Objects().Get().found);
  m_motion->Stop();
}

}  // namespace
}  // namespace orvo::app
