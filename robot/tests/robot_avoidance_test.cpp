// The control step's obstacle-avoidance and collision-reaction states. The camera detectors
// and the bump, obstacle and target_marker controllers are not part of this build, so the
// tests stand in for them: scripted sensors, and scripted controllers installed under those
// names, drive the state machine over the whole stack.
#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include "robot/controllers/controller_set.h"
#include "robot/robot_sensors.h"
#include "robot/tests/robot_rig.h"
#include "vision/obstacle_detector.h"
#include "vision/testing/synthetic_frame.h"

namespace orvo::robot {
namespace {

using testing::RigOptions;
using testing::RobotRig;

class ScriptedObstacles final : public ObstacleSensor {
 public:
  bool IsAvoidanceEnabled() const override { return enabled.load(); }
  bool GetSteering(double* speed, double* turn) override {
    *speed = 0.0;
    *turn = 0.0;
    asked.fetch_add(1);
    return obstacle.load();
  }
  std::atomic<bool> enabled{true};
  std::atomic<bool> obstacle{false};
  std::atomic<int> asked{0};
};

class ScriptedCollisions final : public CollisionSensor {
 public:
  bool IsEnabled() const override { return enabled.load(); }
  bool Detect() override { return collision.exchange(false); }
  std::atomic<bool> enabled{true};
  std::atomic<bool> collision{false};
};

// Stands in for a controller of this build's missing classes: reports the status it is told,
// drives the wheels at `wheels` and records the goal it was handed.
class ScriptedController final : public MotionController {
 public:
  explicit ScriptedController(const char* name, RobotStatus status)
      : MotionController(name), status(status) {}
  bool Step(RobotState* state) override {
    steps += 1;
    state->status = status;
    state->vL = state->vR = wheels;
    return true;
  }
  void Start(RobotState*) override {}
  void SetGoal(double first, double second) override {
    goalFirst = first;
    goalSecond = second;
  }
  RobotStatus status;
  double wheels = 0.0;
  int steps = 0;
  double goalFirst = 0.0;
  double goalSecond = 0.0;
};

class RobotAvoidanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_rig.Ready());
    m_obstacle = Install("obstacle", RS_AVOIDING);
    m_targetMarker = Install("target_marker", RS_REACQUIRING);
    m_bump = Install("bump", RS_REACTING_TO_COLLISION);
    m_obstacles.enabled = false;
    m_collisions.enabled = false;
  }

  ScriptedController* Install(const char* name, RobotStatus status) {
    auto controller = std::make_unique<ScriptedController>(name, status);
    ScriptedController* installed = controller.get();
    EXPECT_TRUE(m_rig.Controllers().Install(std::move(controller)));
    return installed;
  }

  // A long move, avoiding from its third step on.
  void StartAvoiding() {
    m_rig.Robot().SetStandoffDistance(10.0);
    m_obstacles.enabled = true;
    ASSERT_EQ(m_rig.Robot().Move(200), RS_SUCCESS);
    m_rig.Step();
    m_rig.Step();
    m_obstacles.obstacle = true;
    m_rig.Step();
    ASSERT_EQ(m_rig.Robot().GetAvoidanceState(), AS_AVOIDING);
  }

  std::string Effective(const RobotState& state) {
    return state.controller != nullptr ? state.controller->Name() : "";
  }

  ScriptedObstacles m_obstacles;
  ScriptedCollisions m_collisions;
  RobotRig m_rig{RigOptions{"", false, &m_collisions, &m_obstacles}};
  ScriptedController* m_obstacle = nullptr;
  ScriptedController* m_targetMarker = nullptr;
  ScriptedController* m_bump = nullptr;
};

TEST_F(RobotAvoidanceTest, AvoidThenRefindTheTargetThenGoOn) {
  CRobot& robot = m_rig.Robot();
  robot.SetStandoffDistance(10.0);
  m_obstacles.enabled = true;
  CommandSequence sequence = 0;
  ASSERT_EQ(robot.Move(200, {nullptr, &sequence}), RS_SUCCESS);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Effective(m_rig.Step()), "goto_xy");

  m_obstacles.obstacle = true;
  RobotState state = m_rig.Step();
  EXPECT_EQ(Effective(state), "obstacle");
  EXPECT_EQ(state.status, RS_AVOIDING);
  EXPECT_TRUE(robot.IsAvoidingObstacle());
  EXPECT_EQ(robot.GetAvoidanceState(), AS_AVOIDING);

  // The floor is free: the obstacle controller goes on turning for a while, and hands over
  // only when no obstacle has come back in that time.
  m_obstacles.obstacle = false;
  EXPECT_EQ(Effective(m_rig.Step()), "obstacle");
  EXPECT_EQ(Effective(m_rig.Step(CRobot::kFreeBeforeHandOverMs / 2)), "obstacle");
  m_obstacles.obstacle = true;
  EXPECT_EQ(Effective(m_rig.Step()), "obstacle");
  m_obstacles.obstacle = false;
  EXPECT_EQ(Effective(m_rig.Step()), "obstacle");  // the free time starts again here
  EXPECT_EQ(Effective(m_rig.Step(CRobot::kFreeBeforeHandOverMs - 10)), "obstacle");
  EXPECT_TRUE(robot.IsAvoidingObstacle());
  state = m_rig.Step(10);
  EXPECT_EQ(Effective(state), "target_marker");
  EXPECT_EQ(state.status, RS_REACQUIRING);
  EXPECT_FALSE(robot.IsAvoidingObstacle());
  EXPECT_EQ(robot.GetAvoidanceState(), AS_TARGET_MARKING);

  // target_marker has turned back to the target: the command goes on with status 1.
  m_targetMarker->status = RS_SUCCESS;
  state = m_rig.Step();
  EXPECT_EQ(state.status, RS_EXECUTING);
  EXPECT_EQ(robot.GetAvoidanceState(), AS_NONE);
  EXPECT_EQ(m_rig.Notices().CompletionCount(), 0u);
  EXPECT_EQ(m_rig.Notices().Progress().back().status, RS_EXECUTING);
  EXPECT_EQ(Effective(m_rig.Step()), "goto_xy");

  ASSERT_TRUE(m_rig.StepUntilCompletion(2000));
  const auto completion = m_rig.Notices().Completions()[0];
  EXPECT_EQ(completion.status, RS_SUCCESS);
  EXPECT_EQ(completion.sequence, sequence);
  // The progress notices told the avoidance and the re-finding.
  bool avoiding = false, reacquiring = false;
  for (const auto& notice : m_rig.Notices().Progress()) {
    avoiding |= notice.status == RS_AVOIDING;
    reacquiring |= notice.status == RS_REACQUIRING;
  }
  EXPECT_TRUE(avoiding && reacquiring);
}

TEST_F(RobotAvoidanceTest, AnObstacleForOverTwoMinutesEndsTheCommandWithTen) {
  CRobot& robot = m_rig.Robot();
  StartAvoiding();  // the episode starts here
  const std::uint64_t start = m_rig.Clock().NowMs();
  // Avoiding for a minute, the obstacle gone for one step (re-finding), then back: the two
  // minutes count from the first obstacle of the episode.
  for (int i = 0; i < 60; ++i) m_rig.Step(1000);
  m_obstacles.obstacle = false;
  EXPECT_EQ(Effective(m_rig.Step()), "obstacle");
  EXPECT_EQ(Effective(m_rig.Step(CRobot::kFreeBeforeHandOverMs)), "target_marker");
  m_obstacles.obstacle = true;
  while (m_rig.Clock().NowMs() + 1000 - start <= CRobot::kAvoidanceTimeoutMs) m_rig.Step(1000);
  EXPECT_EQ(m_rig.Notices().CompletionCount(), 0u);
  m_rig.Step(1000);
  ASSERT_EQ(m_rig.Notices().CompletionCount(), 1u);
  EXPECT_EQ(m_rig.Notices().Completions()[0].status, RS_OBSTACLE_IN_WAY);
  EXPECT_EQ(m_rig.LeftTarget(), 0);
  // The ended command leaves no avoidance behind for the next one.
  EXPECT_EQ(robot.GetAvoidanceState(), AS_NONE);
  m_obstacles.obstacle = false;
  ASSERT_EQ(robot.Move(20), RS_SUCCESS);
  EXPECT_EQ(Effective(m_rig.Step()), "goto_xy");
}

TEST_F(RobotAvoidanceTest, ACompletedCommandResetsTheAvoidance) {
  CRobot& robot = m_rig.Robot();
  StartAvoiding();
  // A final status of the obstacle controller ends the command ...
  m_obstacle->status = RS_SUCCESS;
  m_rig.Step();
  ASSERT_EQ(m_rig.Notices().CompletionCount(), 1u);
  EXPECT_EQ(m_rig.Notices().Completions()[0].status, RS_SUCCESS);
  // ... and the next command does not inherit the avoidance.
  EXPECT_EQ(robot.GetAvoidanceState(), AS_NONE);
  EXPECT_FALSE(robot.IsAvoidingObstacle());
}

TEST_F(RobotAvoidanceTest, ObstaclesAreIgnoredNearTheTargetAndWhileTurning) {
  CRobot& robot = m_rig.Robot();
  m_obstacles.enabled = true;
  m_obstacles.obstacle = true;
  // Within the stand-off distance (100 cm) of goto_xy's point.
  ASSERT_EQ(robot.Move(60), RS_SUCCESS);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Effective(m_rig.Step()), "goto_xy");
  // Turning controllers are never overridden by the avoidance.
  ASSERT_EQ(robot.Rotate(30), RS_SUCCESS);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Effective(m_rig.Step()), "rotate");
  EXPECT_EQ(robot.GetAvoidanceState(), AS_NONE);
  // Farther than the stand-off distance it avoids.
  ASSERT_EQ(robot.Move(300), RS_SUCCESS);
  m_rig.Step();  // goto_xy measures its distance in its first step
  EXPECT_EQ(Effective(m_rig.Step()), "obstacle");
  // The avoidance switch off: the running controller drives, and the state falls back.
  m_obstacles.enabled = false;
  EXPECT_EQ(Effective(m_rig.Step()), "goto_xy");
  EXPECT_EQ(robot.GetAvoidanceState(), AS_NONE);
}

TEST_F(RobotAvoidanceTest, ManualDrivingIsNeverOverridden) {
  CRobot& robot = m_rig.Robot();
  m_obstacles.enabled = true;
  m_obstacles.obstacle = true;
  m_collisions.enabled = true;
  m_collisions.collision = true;
  ASSERT_EQ(robot.MoveVW(15, 0), RS_SUCCESS);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Effective(m_rig.Step()), "move_vw");
  EXPECT_EQ(robot.GetAvoidanceState(), AS_NONE);
  EXPECT_EQ(m_obstacles.asked.load(), 0);
  EXPECT_TRUE(m_collisions.collision.load());  // not even asked
}

TEST_F(RobotAvoidanceTest, ACollisionBacksOffAndEndsWithTwelve) {
  CRobot& robot = m_rig.Robot();
  m_collisions.enabled = true;
  ASSERT_EQ(robot.Move(200), RS_SUCCESS);
  for (int i = 0; i < 60; ++i) m_rig.Step();
  const RobotState moving = robot.GetState();
  ASSERT_GT(moving.curVelL, 15.0);

  m_collisions.collision = true;
  m_bump->wheels = -moving.curVelL;
  RobotState state = m_rig.Step();
  EXPECT_EQ(Effective(state), "bump");
  EXPECT_EQ(state.status, RS_REACTING_TO_COLLISION);
  EXPECT_EQ(robot.GetAvoidanceState(), AS_BUMP_REACTION);
  // The bump controller was handed the last wheel velocities.
  EXPECT_EQ(m_bump->goalFirst, moving.curVelL);
  EXPECT_EQ(m_bump->goalSecond, moving.curVelR);
  // It stays in charge while it reacts, even without a new collision.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Effective(m_rig.Step()), "bump");
  EXPECT_LT(robot.GetState().curVelL, 0.0);

  // One reaction is allowed in all: its final status ends the command.
  m_bump->status = RS_COLLIDED;
  m_rig.Step();
  ASSERT_EQ(m_rig.Notices().CompletionCount(), 1u);
  EXPECT_EQ(m_rig.Notices().Completions()[0].status, RS_COLLIDED);
  EXPECT_EQ(robot.GetAvoidanceState(), AS_NONE);
}

// The real obstacle controller on a sensor that answers as the visual obstacle detector does:
// "RIGHT" (speed 0, turn -30 deg/s) while the obstacle is ahead, "FORWARD" (15 cm/s straight)
// once the floor is free. Turning in place alone never takes the robot beside the obstacle:
// after turning on for a while it follows the free word straight ahead, and only then does
// target_marker turn it back.
class DetectorLikeObstacles final : public ObstacleSensor {
 public:
  bool IsAvoidanceEnabled() const override { return true; }
  bool GetSteering(double* speed, double* turn) override {
    *speed = obstacle ? 0.0 : 15.0;
    *turn = obstacle ? -30.0 : 0.0;
    return obstacle;
  }
  bool obstacle = false;
};

// Steps of 10 ms for `ms`; the last step's state.
RobotState StepFor(RobotRig& rig, std::uint32_t ms) {
  RobotState state = rig.Step();
  for (std::uint32_t t = RobotRig::kStepMs; t < ms; t += RobotRig::kStepMs) state = rig.Step();
  return state;
}

TEST(RobotObstacleControllerTest, TurnsOnThenDrivesAheadOnTheFreeFloorBeforeHandingOver) {
  DetectorLikeObstacles obstacles;
  RobotRig rig{RigOptions{"", false, nullptr, &obstacles}};
  ASSERT_TRUE(rig.Ready());
  CRobot& robot = rig.Robot();
  robot.SetStandoffDistance(10.0);
  ASSERT_EQ(robot.Move(300), RS_SUCCESS);
  StepFor(rig, 1000);
  obstacles.obstacle = true;
  RobotState state = StepFor(rig, 1000);
  ASSERT_EQ(std::string(state.controller->Name()), "obstacle");
  EXPECT_GT(state.vL, 0.0);  // turning right in place
  EXPECT_NEAR(state.vR, -state.vL, 0.5);

  obstacles.obstacle = false;
  state = StepFor(rig, CRobot::kFreeTurnMs - 10);
  EXPECT_EQ(std::string(state.controller->Name()), "obstacle");
  EXPECT_GT(state.vL, 0.0);  // still turning to its side
  EXPECT_NEAR(state.vR, -state.vL, 0.5);
  state = StepFor(rig, CRobot::kFreeDriveMs / 2);
  EXPECT_EQ(std::string(state.controller->Name()), "obstacle");
  EXPECT_EQ(state.status, RS_AVOIDING);
  EXPECT_GT(state.vL, 5.0);  // straight ahead
  EXPECT_NEAR(state.vR, state.vL, 0.5);

  // An obstacle in that time: turning to the same side again, and the free time starts anew.
  obstacles.obstacle = true;
  state = StepFor(rig, 1000);
  EXPECT_GT(state.vL, 0.0);
  EXPECT_NEAR(state.vR, -state.vL, 0.5);
  obstacles.obstacle = false;
  state = StepFor(rig, CRobot::kFreeBeforeHandOverMs);
  EXPECT_EQ(std::string(state.controller->Name()), "obstacle");
  state = rig.Step();
  EXPECT_EQ(std::string(state.controller->Name()), "target_marker");
  EXPECT_EQ(robot.GetAvoidanceState(), AS_TARGET_MARKING);
}

// Without a sensor of its own the core follows the process-wide visual obstacle detector:
// frames fed to it steer the control step.
TEST(RobotVisionAvoidanceTest, FramesFedToTheObstacleDetectorSteerTheControlStep) {
  RobotRig rig;
  ASSERT_TRUE(rig.Ready());
  for (auto [name, status] : {std::pair{"obstacle", RS_AVOIDING}, {"target_marker", RS_REACQUIRING}}) {
    ASSERT_TRUE(rig.Controllers().Install(std::make_unique<ScriptedController>(name, status)));
  }
  vision::ObstacleDetector& detector = *vision::ObstacleDetector::Instance();
  const auto feed = [&detector](bool blocked) {
    vision::testing::SyntheticFrame frame(160, 120, {90, 110, 120});
    if (blocked) frame.Texture(64, 96, 96, 120, 1);  // texture low in the corridor
    vision::FrameView view = frame.View();
    detector.ProcessFrame(&view, true);
  };
  CRobot& robot = rig.Robot();
  robot.SetStandoffDistance(10.0);
  ASSERT_EQ(robot.Move(200), RS_SUCCESS);
  std::string effective = rig.Step().controller->Name();
  EXPECT_EQ(effective, "goto_xy");

  // Avoidance off: a blocked corridor changes nothing.
  feed(true);
  EXPECT_EQ(std::string(rig.Step().controller->Name()), "goto_xy");
  // On: the obstacle controller takes over, and gives back once the floor is free.
  detector.SetAvoidanceEnabled(true);
  RobotState state = rig.Step();
  EXPECT_EQ(std::string(state.controller->Name()), "obstacle");
  EXPECT_EQ(state.status, RS_AVOIDING);
  EXPECT_TRUE(robot.IsAvoidingObstacle());
  feed(false);
  EXPECT_EQ(std::string(rig.Step().controller->Name()), "obstacle");
  EXPECT_EQ(std::string(rig.Step(CRobot::kFreeBeforeHandOverMs).controller->Name()),
            "target_marker");
  EXPECT_EQ(robot.GetAvoidanceState(), AS_TARGET_MARKING);
  detector.SetAvoidanceEnabled(false);
}

}  // namespace
}  // namespace orvo::robot
