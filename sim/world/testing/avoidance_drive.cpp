#include "sim/world/testing/avoidance_drive.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "robot/obstacle_detector_sensor.h"
#include "sim/world/camera_model.h"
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
  bits.assign(static_cast<std::size_t>(view.stride) * view.height, 0);
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = bits.data() + static_cast<std::size_t>(picture.height - 1 - y) * view.stride;
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* rgb = picture.Pixel(x, y);
      row[3 * x] = rgb[2];
      row[3 * x + 1] = rgb[1];
      row[3 * x + 2] = rgb[0];
    }
  }
  view.bits = bits.data();
  return view;
}

}  // namespace

std::string TestWorldPath(const std::string& name) {
  return std::string(ORVO_TEST_WORLDS) + "/" + name + ".world";
}

AvoidanceDriveResult RunAvoidanceDrive(const AvoidanceDriveOptions& options) {
  AvoidanceDriveResult result;
  vision::ObstacleDetector detector;
  robot::ObstacleDetectorSensor sensor(detector);
  ClosedLoopOptions room;
  room.worldFile = options.worldFile;
  room.slip = options.slip;
  room.effects = options.effects;
  room.obstacleSensor = &sensor;
  ClosedLoopRig rig(room);
  if (!rig.Ready()) {
    result.error = rig.Error().empty() ? "the closed loop could not be made" : rig.Error();
    return result;
  }
  const World& world = rig.Simulation().Room();
  const RobotBody body(world, BodyGeometry{}, WheelSlip{});  // for its clearance only
  const Pose start = rig.TruePose();
  const double targetX = start.x + options.distance * std::cos(start.theta);
  const double targetY = start.y + options.distance * std::sin(start.theta);

  robot::CRobot& robot = rig.Robot().Robot();
  robot.SetStandoffDistance(options.standoffDistance);
  detector.SetCalibration(options.corridor[0], options.corridor[1], options.corridor[2],
                          options.corridor[3]);
  detector.SetAvoidanceEnabled(true);
  if (robot.Move(options.distance) != robot::RS_SUCCESS) {
    result.error = "the move was refused";
    return result;
  }
  const std::size_t before = rig.Robot().Notices().CompletionCount();
  result.minClearance = body.Clearance(start.x, start.y);
  std::vector<std::uint8_t> bits;
  const CameraMount mount = ObstacleCameraMount();
  std::uint64_t frame = 0;
  std::uint32_t sinceFrame = options.framePeriodMs;  // a picture before the first step
  while (result.ms < options.maxMs) {
    if (sinceFrame >= options.framePeriodMs) {
      sinceFrame = 0;
      const RgbImage picture =
          rig.Picture(mount, options.frameWidth, options.frameHeight, ++frame);
      const vision::FrameView view = ToFrame(picture, bits);
      detector.ProcessFrame(&view, false);
    }
    const robot::RobotState state = rig.Step();
    result.ms += robot::testing::RobotRig::kStepMs;
    sinceFrame += robot::testing::RobotRig::kStepMs;
    if (state.controller != nullptr && std::string(state.controller->Name()) == "obstacle") {
      result.avoidingSteps += 1;
    }
    const Pose pose = rig.TruePose();
    result.minClearance = std::min(result.minClearance, body.Clearance(pose.x, pose.y));
    result.blocked = result.blocked || rig.Simulation().Blocked();
    const auto completions = rig.Robot().Notices().Completions();
    if (completions.size() > before) {
      result.completed = true;
      result.status = completions[before].status;
      break;
    }
  }
  // The wheels come to rest before the place is measured.
  for (int i = 0; i < 50; ++i) rig.Step();
  const Pose rest = rig.TruePose();
  result.missCm = std::hypot(rest.x - targetX, rest.y - targetY);
  detector.SetAvoidanceEnabled(false);
  return result;
}

}  // namespace orvo::sim::world::testing
