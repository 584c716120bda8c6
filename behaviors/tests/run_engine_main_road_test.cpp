// The main road, closed loop in the simulated room on one virtual clock: the rendered vision
// camera's frames go through the program's recognition pass (the engine loaded from
// liborvolib.so, trained on the poster's image), the run engine matches them, the motion action
// drives the robot core, whose control steps move the simulated wheels and so the robot's true
// pose in the room, which the next frame is rendered from.
//
// Behaviour "Approach": see the box poster -> drive toward it, stop at 60 cm; behaviour "Back
// off", sequenced after it: 20 cm backwards. The test is the GUI thread (frames, the
// once-a-second step) and the control thread (the rig's steps) in turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/camera/tests/camera_fixture.h"
#include "behaviors/distance_unit.h"
#include "behaviors/motion_action.h"
#include "behaviors/tests/behavior_set_fixture.h"
#include "behaviors/tests/recording_motion_owner.h"
#include "behaviors/tests/run_engine_fixture.h"
#include "behaviors/vision_target_lists.h"
#include "robot/bump_detector.h"
#include "sim/world/camera_model.h"
#include "sim/world/testing/closed_loop_rig.h"
#include "vision/obstacle_detector.h"

namespace orvo::behaviors::testing {
namespace {

using sim::world::Pose;
using sim::world::testing::ClosedLoopRig;

constexpr double kDeg = std::numbers::pi / 180;
constexpr int kFrameMs = 200;    // five vision frames a second
constexpr double kPosterX = 0;   // the box poster's centre on the north wall (default room)
constexpr double kPosterY = 250;
constexpr double kPosterWidth = 60;  // [cm]

// The rendered picture (top row first, R G B) as the camera's 24-bit frame.
app::CDib24Bitmap ToFrame(const sim::world::RgbImage& picture) {
  app::CDib24Bitmap frame(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* out = frame.TopRow(y);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* in = picture.Pixel(x, y);
      out[3 * x] = in[2];
      out[3 * x + 1] = in[1];
      out[3 * x + 2] = in[0];
    }
  }
  return frame;
}

class MainRoadTest : public BehaviorSetTest {
 protected:
  MainRoadTest()
      : cameras(fixture.Environment()), camera(sim::world::VisionCameraMount(), kTestFrameWidth, kTestFrameHeight) {}

  void SetUp() override {
    ASSERT_TRUE(rig.Ready()) << rig.Error();
    ASSERT_TRUE(binding.Load(std::string(ENGINE_FOLDER) + "/liborvolib.so"));
    fixture.m_engine = &binding.Functions();
    const app::RecognizerFunctions& f = binding.Functions();
    f.RecognizerSetSearchParams(400, 0.1f);

    // The library entry "box" (in front of "cup" and "ball"), trained from the poster's image.
    auto entry = std::make_unique<app::CObjectLibraryEntry>();
    entry->m_name = "box";
    library.AddEntry(std::move(entry));
    const app::CDib24Bitmap image = app::testing::LoadFrame("images/box.png");
    ASSERT_GT(image.Width(), 0);
    m_posterDiagonal = kPosterWidth * std::hypot(1.0, double(image.Height()) / image.Width());
    cameras.UpdateRecognitionBand(image.Height());
    RecognizerImage* training = cameras.MakeRecognizerImage(f, image);
    ASSERT_NE(training, nullptr);
    training->tag = library.Count() - 1;  // the newest entry: index 0
    f.RecognizerAddModel(training, 1);
    f.RecognizerFreePool(POOL_CALLER);
    cameras.UpdateRecognitionBand(kTestFrameHeight);

    parts.robot = &rig.Robot().Robot();
    parts.objectTracker = &rig.Robot().Objects();
    parts.colorTracker = &rig.Robot().Colors();
    parts.collisions = &bumps;
    parts.obstacles = &obstacles;
    motion = std::make_unique<CMotionAction>(owner, manual, parts);
    engine = std::make_unique<CRunEngine>(
        RunEngineEnvironment{
            .behaviors = set,
            .prompts = prompts,
            .clock = clock,
            .vision = lists,
            .library = &library,
            // A poster of known size: its outline's diagonal in pixels gives its distance.
            .distance = [this](const app::CObjectLibraryEntry*,
                               int squaredDiagonal) { return float(camera.Focal() * m_posterDiagonal / std::sqrt(double(squaredDiagonal))); },
            .libraryChanging = [] { return false; },
            .recognitionOn = [] { return true; },
            .setRecognitionRequired = [this](bool required) { cameras.SetRecognitionRequired(required); },
        },
        motion.get(), nullptr, nullptr);
    set.AttachRunEngine(engine.get());
    engine->AttachWindow(&window);
  }

  void TearDown() override {
    set.AttachRunEngine(nullptr);
    engine.reset();
    motion.reset();
    if (binding.IsLoaded()) binding.Functions().RecognizerFreePool(POOL_CALLER);
    binding.Unload();
  }

  // One vision frame at the true pose through recognition into the run engine.
  void VisionFrame(std::uint64_t index) {
    app::CDib24Bitmap frame = ToFrame(rig.Picture(camera.Mount(), kTestFrameWidth, kTestFrameHeight, index));
    const app::RecognizerFunctions& f = binding.Functions();
    std::vector<app::DetectionEvent> events;
    cameras.RecognizeObjects(f, cameras.MakeRecognizerImage(f, frame), events);
    engine->OnVisionFrame(events);
  }

  double CameraToPoster() const {
    const Pose pose = rig.TruePose();
    const double cx = pose.x + camera.Mount().forward * std::cos(pose.theta);
    const double cy = pose.y + camera.Mount().forward * std::sin(pose.theta);
    return std::hypot(kPosterX - cx, kPosterY - cy);
  }

  LogCapture log;
  platform::VirtualClock clock;
  ClosedLoopRig rig;
  app::testing::CameraFixture fixture{[] { return std::vector<app::CaptureDeviceName>{}; }};
  app::CCameraVision cameras;
  sim::world::PinholeCamera camera;
  app::CRecognizerBinding binding{prompts, [] {}};
  CVisionTargetLists lists{{cameras.ColorTargetLock(), cameras.ColorTargets(), cameras.MotionTargetLock(),
                            cameras.MotionTargets()},
                           [] { return kTestFrameWidth; },
                           [] { return kTestFrameHeight; },
                           nullptr};
  robot::BumpDetector bumps;
  vision::ObstacleDetector obstacles;
  ManualDriveSettings manual;
  RecordingMotionOwner owner;
  MotionActionParts parts;
  std::unique_ptr<CMotionAction> motion;
  std::unique_ptr<CRunEngine> engine;
  double m_posterDiagonal = 0;
};

TEST_F(MainRoadTest, SeeThePosterDriveToItStopAt60CmThenTheSequenceRuns) {
  CBehavior approach;
  approach.Name = "Approach";
  approach.ConditionSight = 1;
  approach.SightType = SIGHT_OBJECT;
  approach.SightObjectName = "box";
  approach.ActionMove = 1;
  approach.MoveType = MOVE_DRIVE_TOWARD;
  approach.MoveTowardObjectName = "box";
  approach.MoveStopDistance = 60;
  approach.MoveStopDistanceUnits = UNIT_CENTIMETERS;
  set.Behavior(1) = approach;
  CBehavior backOff;
  backOff.Name = "Back off";
  backOff.ConditionSequence = 1;
  backOff.SequenceAfter = 1;
  backOff.ActionMove = 1;
  backOff.MoveType = MOVE_FIXED;
  backOff.MoveDirection = DIRECTION_BACKWARD;
  backOff.MoveDistance = 20;
  backOff.MoveDistanceUnits = UNIT_CENTIMETERS;
  set.Behavior(2) = backOff;

  // 1.4 m in front of the poster, a little off its axis and turned 8 degrees away from it.
  rig.Place({15, 100, 98 * kDeg});
  engine->OnRun();
  ASSERT_EQ(engine->RunState(), kRunRunning);

  double stoppedAt = -1;
  Pose stoppedPose{};
  bool backingOff = false;
  Pose backOffStart{};
  const int kStepsPerFrame = kFrameMs / int(robot::testing::RobotRig::kStepMs);
  int step = 0;
  for (; step < 6000 && engine->RunState() == kRunRunning; ++step) {
    rig.Step();
    clock.AdvanceMs(robot::testing::RobotRig::kStepMs);
    if (stoppedAt < 0 && engine->CurrentBehavior() == 1 && motion->IsDone()) {
      stoppedAt = CameraToPoster();
      stoppedPose = rig.TruePose();
    }
    if (step % kStepsPerFrame == 0) VisionFrame(std::uint64_t(step));
    if (!backingOff && engine->CurrentBehavior() == 2) {
      backingOff = true;
      backOffStart = rig.TruePose();
    }
    if (step % 100 == 0) {  // the main window's once-a-second step
      set.SequencingStep();
      if (engine->RunState() == kRunRunning && !engine->HasCurrentBehavior()) set.CheckAllCompleted();
    }
  }
  const std::vector<std::string> lines = log.Lines();
  auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  ASSERT_LT(at("Saw object box, matching Approach"), std::ptrdiff_t(lines.size())) << "never recognised";
  EXPECT_NEAR(stoppedAt, 60, 5) << "stopped at (" << stoppedPose.x << ", " << stoppedPose.y << ")";
  EXPECT_LT(at("Successfully finished robot motion"), at("Approach is done"));
  EXPECT_LT(at("Approach is done"), at("Next in sequence is Back off"));
  EXPECT_LT(at("Next in sequence is Back off"), at("Back off is done"));
  EXPECT_LT(at("Back off is done"), std::ptrdiff_t(lines.size()));
  EXPECT_EQ(owner.Events(), (std::vector<std::string>{"move done", "move done"}));
  // Backed off about 20 cm, once the wheels are at rest: the move starts while the wheels still
  // roll forward from the approach, and covers a little less (17 cm here, the odometry agrees).
  for (int i = 0; i < 50; ++i) rig.Step();
  const Pose end = rig.TruePose();
  ASSERT_TRUE(backingOff);
  EXPECT_NEAR(std::hypot(end.x - backOffStart.x, end.y - backOffStart.y), 20, 4);
  EXPECT_GT(std::hypot(kPosterX - end.x, kPosterY - end.y), std::hypot(kPosterX - backOffStart.x, kPosterY - backOffStart.y) + 15);
  RecordProperty("stopped_at_cm", std::to_string(stoppedAt));
  // Nothing is left armed: the run completed.
  EXPECT_EQ(engine->RunState(), kRunStopped);
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{kBehaviorsCompletedText});
}

}  // namespace
}  // namespace orvo::behaviors::testing
