/*
 * Drives a simulated robot with a detector that watches rendered pictures, and measures how the
 * drive went. RunAvoidanceDrive makes the feed, hands its sensor to the rig, issues the move and
 * leaves the stepping to Drive. Drive shows the detector a picture whenever one is due, runs one
 * control step, and samples clearance and contact, until the command completes or the time is up.
 * The miss distance is added last, from the pose after the final resting steps.
 */
#include "sim/world/testing/avoidance_drive.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "robot/obstacle_detector_sensor.h"
#include "sim/world/camera_model.h"
#include "sim/world/robot_body.h"
#include "sim/world/testing/closed_loop_rig.h"
#include "vision/frame_view.h"
#include "vision/obstacle_detector.h"

namespace orvo::sim::world::testing {
namespace {

// The rendered picture (RGB, top row first) as a camera frame: BGR, bottom row first, rows
// padded to 4 bytes.
vision::FrameView ToFrame(const RgbImage& picture, std::vector<std::uint8_t>& bits) {
  vision::FrameView view;
  view.width = picture.width;
  view.height = picture.height;
  view.stride = vision::FrameView::PaddedStride(picture.width);
  // Zeroes the padding too: a row 161 pixels wide has 483 bytes of colour and takes 484.
  bits.assign(static_cast<std::size_t>(view.stride) * view.height, 0);
  for (int y = 0; y < picture.height; ++y) {
    // Flips the picture vertically: with 120 rows, picture row 0 goes to row 119 of the buffer.
    std::uint8_t* row = bits.data() + static_cast<std::size_t>(picture.height - 1 - y) * view.stride;
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* rgb = picture.Pixel(x, y);
      row[3 * x] = rgb[2];
      row[3 * x + 1] = rgb[1];
      row[3 * x + 2] = rgb[0];
    }
  }
  // The view only points into `bits`, so the caller must keep that buffer alive and unchanged
  // while the view is in use.
  view.bits = bits.data();
  return view;
}

}  // namespace

// The sensor is constructed from the detector, and members are initialized in order of
// declaration, so the detector has to stay first.
struct ObstacleCameraFeed::Parts {
  vision::ObstacleDetector detector;
  robot::ObstacleDetectorSensor sensor{detector};
  std::unique_ptr<RobotBody> body;  // for its clearance only
};

ObstacleCameraFeed::ObstacleCameraFeed(const AvoidanceDriveOptions& options)
    : m_parts(std::make_unique<Parts>()), m_options(options) {
  m_parts->detector.SetCalibration(options.corridor[0], options.corridor[1], options.corridor[2],
                                   options.corridor[3]);
  m_parts->detector.SetAvoidanceEnabled(true);
}

// Defined here because the unique_ptr needs the complete Parts to delete it.
ObstacleCameraFeed::~ObstacleCameraFeed() = default;

// The pointer belongs to the feed and is valid only as long as the feed lives.
robot::ObstacleSensor* ObstacleCameraFeed::Sensor() { return &m_parts->sensor; }

AvoidanceDriveResult ObstacleCameraFeed::Drive(ClosedLoopRig& rig,
                                               const std::function<void()>& step) {
  AvoidanceDriveResult result;
  // This body never moves. Clearance depends on the room and the point passed in, so the default
  // geometry and slip do not affect it.
  const RobotBody body(rig.Simulation().Room(), BodyGeometry{}, WheelSlip{});  // its clearance
  const Pose start = rig.TruePose();
  result.minClearance = body.Clearance(start.x, start.y);
  // Only completions beyond this count end the drive, so earlier commands on the same rig do not
  // matter.
  const std::size_t before = rig.Robot().Notices().CompletionCount();
  std::uint32_t sinceFrame = m_options.framePeriodMs;  // a picture before the first step
  while (result.ms < m_options.maxMs) {
    if (sinceFrame >= m_options.framePeriodMs) {
      // Starting again from zero rounds the period up to whole steps: with steps of 30 ms and a
      // period of 100 ms, a picture would come every 120 ms.
      sinceFrame = 0;
      const RgbImage picture =
          rig.Picture(ObstacleCameraMount(), m_options.frameWidth, m_options.frameHeight, ++m_frame);
      const vision::FrameView view = ToFrame(picture, m_bits);
      m_parts->detector.ProcessFrame(&view, false);
    }
    step();
    // The time is counted, not read from the clock, so `step` must advance the rig by exactly
    // kStepMs.
    result.ms += robot::testing::RobotRig::kStepMs;
    sinceFrame += robot::testing::RobotRig::kStepMs;
    if (rig.Robot().Robot().GetAvoidanceState() == robot::AS_AVOIDING) result.avoidingSteps += 1;
    const Pose pose = rig.TruePose();
    result.minClearance = std::min(result.minClearance, body.Clearance(pose.x, pose.y));
    result.blocked = result.blocked || rig.Simulation().Blocked();
    const auto completions = rig.Robot().Notices().Completions();
    if (completions.size() > before) {
      result.completed = true;
      // Index `before` is the first completion since the drive began. After a timeout, completed
      // stays false and status stays 0.
      result.status = completions[before].status;
      break;
    }
  }
  // The wheels come to rest before the place is measured.
  for (int i = 0; i < 50; ++i) rig.Step();
  // The resting steps bypass `step` and the detector, and count neither in the time nor in the
  // clearance.
  return result;
}

std::string TestWorldPath(const std::string& name) {
  return std::string(ORVO_TEST_WORLDS) + "/" + name + ".world";
}

AvoidanceDriveResult RunAvoidanceDrive(const AvoidanceDriveOptions& options) {
  // Declared before the rig so that it is destroyed after it; the rig is given a raw pointer to
  // the feed's sensor.
  ObstacleCameraFeed feed(options);
  ClosedLoopOptions room;
  room.worldFile = options.worldFile;
  room.slip = options.slip;
  room.effects = options.effects;
  room.obstacleSensor = feed.Sensor();
  ClosedLoopRig rig(room);
  if (!rig.Ready()) {
    AvoidanceDriveResult failed;
    failed.error = rig.Error().empty() ? "the closed loop could not be made" : rig.Error();
    return failed;
  }
  const Pose start = rig.TruePose();
  // The target comes from the true pose, not from odometry: from (100, 50) at heading 0, a
  // distance of 500 gives (600, 50). Drift of the odometry therefore shows up in missCm.
  const double targetX = start.x + options.distance * std::cos(start.theta);
  const double targetY = start.y + options.distance * std::sin(start.theta);

  robot::CRobot& robot = rig.Robot().Robot();
  robot.SetStandoffDistance(options.standoffDistance);
  if (robot.Move(options.distance) != robot::RS_SUCCESS) {
    AvoidanceDriveResult refused;
    refused.error = "the move was refused";
    return refused;
  }
  AvoidanceDriveResult result = feed.Drive(rig, [&rig] { rig.Step(); });
  const Pose rest = rig.TruePose();
  result.missCm = std::hypot(rest.x - targetX, rest.y - targetY);
  return result;
}

}  // namespace orvo::sim::world::testing
