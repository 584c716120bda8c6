// The motion action entered from three threads at once: the test thread gives the GUI
// commands, a control thread runs the robot core's steps (and so receives its notices), a
// vision thread feeds colour blobs. Run under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "behaviors/behavior_types.h"
#include "behaviors/distance_unit.h"
#include "behaviors/motion_action.h"
#include "behaviors/tests/behavior_test_support.h"
#include "behaviors/tests/recording_motion_owner.h"
#include "robot/bump_detector.h"
#include "robot/tests/robot_rig.h"
#include "vision/obstacle_detector.h"

namespace orvo::behaviors {
namespace {

constexpr int kRed = 0x0000FF;

TEST(MotionActionThreads, GuiCommandsControlCompletionsAndVisionFeed) {
  testing::LogCapture log;
  robot::testing::RobotRig rig;
  ASSERT_TRUE(rig.Ready());
  ManualDriveSettings page;
  testing::RecordingMotionOwner owner;
  robot::BumpDetector bumps;
  vision::ObstacleDetector obstacles;
  MotionActionParts parts{&rig.Robot(), &rig.Objects(), &rig.Colors(), &bumps, &obstacles};
  {
    CMotionAction action(owner, page, parts);
    std::atomic<bool> quit{false};
    std::thread control([&] {
      while (!quit.load()) rig.Step();
    });
    std::thread vision([&] {
      const std::vector<vision::ColorBlob> blobs = {{100, 140, 140, 100, 120, 120}};
      while (!quit.load()) {
        action.UpdateColorTarget(kRed, blobs, 320);
        std::this_thread::yield();
      }
    });

    CBehavior toColor;
    toColor.Name = "Red";
    toColor.MoveType = MOVE_ROTATE_TOWARD;
    toColor.MoveTowardColor = kRed;
    CBehavior walk;
    walk.Name = "Walk";
    walk.MoveType = MOVE_FIXED;
    walk.MoveDirection = DIRECTION_FORWARD;
    walk.MoveDistance = 2;
    walk.MoveDistanceUnits = UNIT_CENTIMETERS;
    for (int round = 0; round < 20; ++round) {
      action.StartBehaviorMotion(round % 2 == 0 ? toColor : walk, 320, 240);
      action.Drive(DRIVE_FORWARD);  // refused while the motion runs, else a manual drive
      action.UpdateObjectTarget("Poster", 100, 320, 50.0);
      action.IsDone();
      action.GetResult();
      action.Stop();
      action.Drive(DRIVE_TURN_LEFT);
      action.Drive(0);
    }
    // A last motion that runs to its end on the control thread.
    ASSERT_EQ(action.StartBehaviorMotion(walk, 320, 240), robot::RS_SUCCESS);
    while (!action.IsDone()) std::this_thread::yield();
    EXPECT_EQ(action.GetResult(), 1);
    quit.store(true);
    vision.join();
    control.join();
  }
  const std::vector<std::string> events = owner.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "move done");
}

}  // namespace
}  // namespace orvo::behaviors
