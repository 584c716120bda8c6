// Behaviour motions toward what the camera sees, over the whole road: the rendered vision
// camera, recognition of a poster trained from its image file (or the colour blob finder for a
// floor patch), the motion action fed as the run engine feeds it, the trackers, the goal
// controllers, the simulated boards and the body in the room, all on one virtual clock; and
// the robot core's follow and dock commands issued directly, as the demonstration errand does.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "behaviors/behavior_types.h"
#include "behaviors/distance_unit.h"
#include "behaviors/tests/behavior_test_support.h"
#include "robot/robot_status_text.h"
#include "sim/world/camera_model.h"
#include "sim/world/tests/vision_loop.h"

namespace orvo::sim::world::testing {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

// The default room: the poster "box" (box.png, 60 cm wide) hangs on the north wall centred
// above x = 0; the red patch (40 x 40 cm) lies on the floor at (120, 60).
constexpr double kPosterX = 0.0, kPosterY = 250.0;
constexpr double kPosterWidth = 60.0;
constexpr double kPatchX = 120.0, kPatchY = 60.0;
const vision::ColorRef kRed = vision::MakeColorRef(220, 30, 30);

Pose CameraPose(const Pose& robot) {
  const double forward = VisionCameraMount().forward;
  return {robot.x + forward * std::cos(robot.theta), robot.y + forward * std::sin(robot.theta), robot.theta};
}

// The box of the red patch's corners in the vision camera's picture (pixels).
double PatchBoxArea(const Pose& robot) {
  const PinholeCamera camera(VisionCameraMount(), 320, 240);
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const double dx : {-20.0, 20.0}) {
    for (const double dy : {-20.0, 20.0}) {
      const auto point = camera.Project(robot, kPatchX + dx, kPatchY + dy, 0.0);
      if (!point) return 0.0;
      x0 = std::min(x0, point->x), x1 = std::max(x1, point->x);
      y0 = std::min(y0, point->y), y1 = std::max(y1, point->y);
    }
  }
  return (x1 - x0) * (y1 - y0);
}

// Something wall-coloured held in front of the poster "box" (a margin around it), as the
// vision camera sees it from the robot's pose.
void CoverBox(RgbImage& picture, const Pose& robot) {
  const PinholeCamera camera(VisionCameraMount(), picture.width, picture.height);
  const auto a = camera.Project(robot, kPosterX - 40, kPosterY, 15);
  const auto b = camera.Project(robot, kPosterX + 40, kPosterY, 80);
  if (!a || !b) return;
  const int x0 = std::max(0, static_cast<int>(std::min(a->x, b->x)));
  const int x1 = std::min(picture.width, static_cast<int>(std::max(a->x, b->x)) + 1);
  const int y0 = std::max(0, static_cast<int>(std::min(a->y, b->y)));
  const int y1 = std::min(picture.height, static_cast<int>(std::max(a->y, b->y)) + 1);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      std::uint8_t* p = picture.Pixel(x, y);
      p[0] = 205, p[1] = 200, p[2] = 185;
    }
  }
}

// Where the vision camera ended up from a point of the room (recorded with the test).
struct Ending {
  Pose camera;
  double distance;
  double bearing;  // rad
};
Ending EndingFrom(VisionLoop& loop, double x, double y) {
  const Pose camera = CameraPose(loop.Rig().TruePose());
  const Ending ending{camera, DistanceTo(camera, x, y), BearingTo(camera, x, y)};
  ::testing::Test::RecordProperty("distance", std::to_string(ending.distance));
  ::testing::Test::RecordProperty("bearing", std::to_string(ending.bearing / kDeg));
  return ending;
}

// A behaviour's motion toward an object or a colour, with a new record's motion settings.
constexpr auto Toward = &behaviors::testing::TowardRecord;

// The default room's posters: name, image file, the centre of the poster on its wall, width.
struct RoomPoster {
  const char* name;
  const char* image;
  double x, y;
  double width;
};
constexpr RoomPoster kBox{"box", "images/box.png", kPosterX, kPosterY, kPosterWidth};
constexpr RoomPoster kGraf{"graf", "images/graf1.png", -170.0, 250.0, 70.0};
constexpr RoomPoster kAero{"aero", "images/aero1.jpg", -300.0, 50.0, 70.0};

class VisionGoalLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_loop.Ready()) << m_loop.Error();
    Train(kBox);
  }

  // Trained from its image file, with the distance at which the poster fills the picture as
  // the image fills the file.
  void Train(const RoomPoster& poster) {
    ASSERT_TRUE(m_loop.AddObject(testsupport::TestDataPath(poster.image), poster.name,
                                 static_cast<float>(FillDistance(poster.width))));
  }

  VisionLoop m_loop;
};

struct GotoCase {
  const RoomPoster* poster;
  Pose start;
  double stopCm;
};

class GotoPoster : public VisionGoalLoopTest, public ::testing::WithParamInterface<GotoCase> {
 protected:
  void SetUp() override {
    VisionGoalLoopTest::SetUp();  // the box
    Train(kGraf);
    Train(kAero);
  }
};

TEST_P(GotoPoster, EndsAtTheStopDistanceFacingThePoster) {
  const GotoCase& c = GetParam();
  const RoomPoster& poster = *c.poster;
  m_loop.Rig().Place(c.start);
  ASSERT_EQ(m_loop.StartMotion(
                Toward(behaviors::MOVE_DRIVE_TOWARD, poster.name, -1, c.stopCm, behaviors::UNIT_CENTIMETERS)),
            robot::RS_SUCCESS);
  ASSERT_TRUE(m_loop.RunUntilDone(30000));
  EXPECT_EQ(m_loop.MotionEvents(), std::vector<std::string>{"move done"});
  const Ending ending = EndingFrom(m_loop, poster.x, poster.y);
  // The stop threshold is 5 cm; the estimate from the outline's diagonal adds a few percent.
  EXPECT_NEAR(ending.distance, c.stopCm, 5.0 + 0.08 * c.stopCm);
  EXPECT_LT(std::fabs(ending.bearing), 6 * kDeg);
  EXPECT_GT(m_loop.ObjectSightings(), 10);
}

// Each poster of the room, with all three trained: straight ahead and from either side.
INSTANTIATE_TEST_SUITE_P(StartPoses, GotoPoster,
                         ::testing::Values(GotoCase{&kBox, {0, 40, 90 * kDeg}, 70.0},
                                           GotoCase{&kBox, {70, 60, 110 * kDeg}, 80.0},
                                           GotoCase{&kBox, {-60, 80, 70 * kDeg}, 70.0},
                                           GotoCase{&kGraf, {-110, 40, 105 * kDeg}, 80.0},
                                           GotoCase{&kAero, {-100, 10, 170 * kDeg}, 80.0}));

TEST_F(VisionGoalLoopTest, FaceObjectSearchesClockwiseAndFacesThePoster) {
  // The poster lies 50 degrees to the right, out of view.
  m_loop.Rig().Place({0, 60, 140 * kDeg});
  ASSERT_EQ(m_loop.StartMotion(Toward(behaviors::MOVE_ROTATE_TOWARD, "box", -1, 0, behaviors::UNIT_NONE)),
            robot::RS_SUCCESS);
  const std::uint64_t start = m_loop.Rig().Robot().Clock().NowMs();
  ASSERT_TRUE(m_loop.RunUntilDone(40000));
  EXPECT_EQ(m_loop.MotionEvents(), std::vector<std::string>{"move done"});
  const Pose camera = CameraPose(m_loop.Rig().TruePose());
  EXPECT_LT(std::fabs(BearingTo(camera, kPosterX, kPosterY)), 6 * kDeg);
  // Clockwise: a quarter of the time a turn the other way round (310 degrees) would take.
  EXPECT_LT(m_loop.Rig().Robot().Clock().NowMs() - start, 15000u);
}

TEST_F(VisionGoalLoopTest, FaceThenDriveToTheRedPatch) {
  m_loop.AddColorTarget(kRed, 200, 25);
  // From the room's start pose the patch lies 37 degrees to the right, just out of view.
  m_loop.Rig().Place({0, -100, 90 * kDeg});
  ASSERT_EQ(m_loop.StartMotion(
                Toward(behaviors::MOVE_ROTATE_TOWARD, "", static_cast<int>(kRed), 0, behaviors::UNIT_NONE)),
            robot::RS_SUCCESS);
  ASSERT_TRUE(m_loop.RunUntilDone(40000));
  EXPECT_EQ(m_loop.MotionEvents(), std::vector<std::string>{"move done"});
  Pose camera = CameraPose(m_loop.Rig().TruePose());
  EXPECT_LT(std::fabs(BearingTo(camera, kPatchX, kPatchY)), 8 * kDeg);
  const double before = DistanceTo(camera, kPatchX, kPatchY);

  // Stop when the patch's box covers 4 % of the picture.
  ASSERT_EQ(m_loop.StartMotion(
                Toward(behaviors::MOVE_DRIVE_TOWARD, "", static_cast<int>(kRed), 4, behaviors::UNIT_NONE)),
            robot::RS_SUCCESS);
  ASSERT_TRUE(m_loop.RunUntilDone(40000));
  EXPECT_EQ(m_loop.MotionEvents(), (std::vector<std::string>{"move done", "move done"}));
  const Pose robot = m_loop.Rig().TruePose();
  camera = CameraPose(robot);
  EXPECT_LT(DistanceTo(camera, kPatchX, kPatchY), before - 20);
  EXPECT_LT(std::fabs(BearingTo(camera, kPatchX, kPatchY)), 10 * kDeg);
  // The patch's box as the pinhole model projects it: about the goal's area (the last frame
  // before the stop saw it a little smaller).
  const double goal = 0.04 * 320 * 240;
  const double area = PatchBoxArea(robot);
  RecordProperty("area", std::to_string(area));
  EXPECT_GT(area, goal);
  EXPECT_LT(area, 1.5 * goal);
  EXPECT_GT(m_loop.ColorSightings(), 10);
}

TEST_F(VisionGoalLoopTest, PosterHiddenMidRunIsLostThenFoundAgain) {
  m_loop.Rig().Place({0, 40, 90 * kDeg});
  ASSERT_EQ(m_loop.StartMotion(Toward(behaviors::MOVE_DRIVE_TOWARD, "box", -1, 70, behaviors::UNIT_CENTIMETERS)),
            robot::RS_SUCCESS);
  for (int step = 0; step < 200; ++step) m_loop.Step();  // 2 s on the way, seen all along
  ASSERT_GT(m_loop.ObjectSightings(), 15);

  // Someone stands in front of the poster.
  m_loop.SetPictureFilter([&](RgbImage& picture) { CoverBox(picture, m_loop.Rig().TruePose()); });
  auto& clock = m_loop.Rig().Robot().Clock();
  const std::size_t before = m_loop.Rig().Robot().Notices().Progress().size();
  std::uint64_t lostAt = 0;
  for (int step = 0; step < 500 && lostAt == 0; ++step) {
    m_loop.Step();
    const auto progress = m_loop.Rig().Robot().Notices().Progress();
    for (std::size_t i = before; i < progress.size(); ++i) {
      if (progress[i].status == robot::RS_LOST_TARGET) lostAt = clock.NowMs();
    }
  }
  ASSERT_NE(lostAt, 0u);
  // Lost 2.0 s after the last sighting (within one control step).
  EXPECT_NEAR(static_cast<double>(lostAt - m_loop.LastObjectSightingMs()), 2000.0, 10.0);
  EXPECT_FALSE(m_loop.Motion().IsDone());
  // Then it searches, turning on the spot.
  const Pose lost = m_loop.Rig().TruePose();
  for (int step = 0; step < 100; ++step) m_loop.Step();
  const Pose searching = m_loop.Rig().TruePose();
  EXPECT_GT(std::fabs(searching.theta - lost.theta), 10 * kDeg);
  EXPECT_LT(std::hypot(searching.x - lost.x, searching.y - lost.y), 1.0);

  // Out of the way again: the robot finds the poster and arrives.
  m_loop.SetPictureFilter(nullptr);
  ASSERT_TRUE(m_loop.RunUntilDone(30000));
  EXPECT_EQ(m_loop.MotionEvents(), std::vector<std::string>{"move done"});
  const Pose camera = CameraPose(m_loop.Rig().TruePose());
  EXPECT_NEAR(DistanceTo(camera, kPosterX, kPosterY), 70.0, 5.0 + 0.08 * 70.0);
  EXPECT_LT(std::fabs(BearingTo(camera, kPosterX, kPosterY)), 6 * kDeg);
}

// The robot core's object commands issued directly, as the demonstration errand issues them:
// the camera feeds hand the recognised objects to the object tracker outside a behaviour motion,
// and the commands' notices go to the issuer (the rig's recorder takes them back from the
// motion action).
void TakeNotices(VisionLoop& loop) { loop.Rig().Robot().Notices().Attach(loop.Rig().Robot().Robot()); }

// Steps the loop for `ms` of the clock or until a completion; the completions so far.
std::vector<robot::testing::Notice> RunCommand(VisionLoop& loop, std::uint32_t ms) {
  const std::uint64_t end = loop.Rig().Robot().Clock().NowMs() + ms;
  while (loop.Rig().Robot().Clock().NowMs() < end && loop.Rig().Robot().Notices().CompletionCount() == 0) {
    loop.Step();
  }
  return loop.Rig().Robot().Notices().Completions();
}

TEST_F(VisionGoalLoopTest, FollowsThePosterToWhereItWasMoved) {
  m_loop.Rig().Place({0, 100, 90 * kDeg});
  TakeNotices(m_loop);
  ASSERT_EQ(m_loop.Rig().Robot().Robot().FollowObject("box", 80, 8), robot::RS_SUCCESS);
  EXPECT_TRUE(RunCommand(m_loop, 2000).empty());
  ASSERT_GT(m_loop.ObjectSightings(), 15);
  const double approached = DistanceTo(CameraPose(m_loop.Rig().TruePose()), kPosterX, kPosterY);
  EXPECT_LT(approached, 130.0);

  // The poster is hung 35 cm further east, still in view.
  ASSERT_TRUE(m_loop.Rig().Simulation().MovePoster("box", 300 - 35));
  const double movedX = kPosterX + 35;
  EXPECT_TRUE(RunCommand(m_loop, 16000).empty());  // following never ends by itself
  const Ending ending = EndingFrom(m_loop, movedX, kPosterY);
  // Within the stop threshold (8 cm) and the estimate's few percent of the stop distance,
  // facing the new place (the old one lies more than 20 degrees to the left).
  EXPECT_NEAR(ending.distance, 80.0, 8.0 + 0.08 * 80.0);
  EXPECT_LT(std::fabs(ending.bearing), 6 * kDeg);
  EXPECT_GT(std::fabs(BearingTo(ending.camera, kPosterX, kPosterY)), 20 * kDeg);
}

// Docking at the poster: a stop distance for something on a wall (the default 8 cm lies inside
// the body's reach of the wall, and a poster this wide overfills the picture long before).
TEST(VisionDockLoopTest, DocksAtThePosterWithinTheStopThreshold) {
  VisionLoopOptions options;
  options.room.config = "[dock_object]\nstop_distance = 60\n";
  VisionLoop loop(options);
  ASSERT_TRUE(loop.Ready()) << loop.Error();
  ASSERT_TRUE(loop.AddObject(testsupport::TestDataPath(kBox.image), kBox.name,
                             static_cast<float>(FillDistance(kBox.width))));
  // Off to the side of the poster and turned 15 degrees away from it.
  loop.Rig().Place({40, 100, 105 * kDeg});
  TakeNotices(loop);
  ASSERT_EQ(loop.Rig().Robot().Robot().DockObject("box", 0, 0), robot::RS_SUCCESS);
  const std::vector<robot::testing::Notice> completions = RunCommand(loop, 20000);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].status, robot::RS_SUCCESS);
  const Ending ending = EndingFrom(loop, kPosterX, kPosterY);
  // Ends while the poster is in view within the stop threshold (10 cm) of the stop distance,
  // give or take the estimate's few percent.
  EXPECT_NEAR(ending.distance, 60.0, 10.0 + 0.08 * 60.0);
  EXPECT_LT(std::fabs(ending.bearing), 10 * kDeg);
  EXPECT_GT(loop.ObjectSightings(), 10);
}

TEST_F(VisionGoalLoopTest, DrivingIntoTheWallIsDetectedBacksOffAndEndsWith12) {
  // Straight at the poster on the north wall; the body stops 22 cm short of it while the
  // wheels are still commanded, and the picture freezes on the poster's print.
  m_loop.Rig().Place({0, 130, 90 * kDeg});
  behaviors::CBehavior drive = Toward(behaviors::MOVE_FIXED, "", -1, 0, behaviors::UNIT_NONE);
  drive.MoveDirection = behaviors::DIRECTION_FORWARD;
  drive.MoveDistance = 300;
  drive.MoveDistanceUnits = behaviors::UNIT_CENTIMETERS;
  drive.MotionDetectCollisions = 1;
  ASSERT_EQ(m_loop.StartMotion(drive), robot::RS_SUCCESS);
  EXPECT_TRUE(m_loop.Collisions().IsEnabled());
  double furthest = 0.0;
  bool done = false;
  for (int step = 0; step < 3000 && !done; ++step) {
    m_loop.Step();
    furthest = std::max(furthest, m_loop.Rig().TruePose().y);
    done = m_loop.Motion().IsDone();
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(m_loop.MotionEvents(),
            std::vector<std::string>{std::string("move error ") + robot::RobotStatusText(robot::RS_COLLIDED)});
  EXPECT_NEAR(furthest, 250.0 - 22.0, 0.5);  // it reached the wall
  EXPECT_LT(m_loop.Rig().TruePose().y, furthest - 5.0);  // and backed off
  EXPECT_FALSE(m_loop.Collisions().IsEnabled());  // switched off with the motion
}

}  // namespace
}  // namespace orvo::sim::world::testing
