#pragma once
// One drive across the room with obstacle avoidance, closed loop: the robot core and its
// controllers on the simulated boards, the room rendering the tilted obstacle camera's picture
// at the robot's true pose, and the visual obstacle detector fed every picture, all on one
// virtual clock. The drive is a Move straight ahead from the world's start pose; the result
// tells how it ended, where the robot really came to rest and how close it came to walls and
// boxes on the way. For tests and the avoidance benchmark.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/world/robot_body.h"
#include "sim/world/world_renderer.h"

namespace orvo::robot {
class ObstacleSensor;
}

namespace orvo::sim::world::testing {

class ClosedLoopRig;

// The corridor that the simulated obstacle camera (ObstacleCameraMount) sees of a straight path
// 50 cm wide ahead of the robot: its 44 cm footprint with 3 cm to spare on each side. The
// picture's lower rows are narrower than the path, so the corridor fills them.
constexpr double kSimulatedCorridor[4] = {0.327, -0.282, 0.673, 1.282};

struct AvoidanceDriveOptions {
  std::string worldFile;
  double distance = 500;             // [cm] straight ahead from the world's start pose
  double standoffDistance = 100;     // [cm] the core's stand-off distance
  WheelSlip slip;
  RenderEffects effects;
  int frameWidth = 160;              // the obstacle camera's picture
  int frameHeight = 120;
  std::uint32_t framePeriodMs = 100;  // one picture for the detector per this many ms
  std::uint32_t maxMs = 150000;       // the drive is given up after this much clock time
  // The detector's floor corridor (fractions of the picture's width: left edge at the top and
  // bottom row, right edge at the top and bottom row).
  double corridor[4] = {kSimulatedCorridor[0], kSimulatedCorridor[1], kSimulatedCorridor[2],
                       kSimulatedCorridor[3]};
};

struct AvoidanceDriveResult {
  std::string error;       // the rig could not be made
  bool completed = false;  // the core ended the command
  int status = 0;          // its final status (0 when it did not end)
  std::uint32_t ms = 0;    // clock time from the command to its end (or to giving up)
  double missCm = 0;       // true distance from the resting place to the target point
  double minClearance = 0;  // [cm] least gap between the robot's footprint and walls or boxes
  bool blocked = false;     // a wall or box stopped the robot at some time
  int avoidingSteps = 0;    // control steps in which the obstacle controller drove

  // Ended with 8 within `tolerance` cm of the target point, touching nothing.
  bool Arrived(double tolerance) const {
    return error.empty() && completed && status == 8 && missCm <= tolerance && !blocked;
  }
};

// The obstacle camera's side of a closed loop: the visual obstacle detector, fed a rendered
// picture of the tilted obstacle camera every frame period, and what the drive did to the
// room (least clearance, contact, time spent avoiding). The detector is the robot core's
// obstacle sensor (ClosedLoopOptions::obstacleSensor) with the corridor of the options and its
// avoidance switch on.
class ObstacleCameraFeed {
 public:
  explicit ObstacleCameraFeed(const AvoidanceDriveOptions& options);
  ~ObstacleCameraFeed();
  ObstacleCameraFeed(const ObstacleCameraFeed&) = delete;
  ObstacleCameraFeed& operator=(const ObstacleCameraFeed&) = delete;

  robot::ObstacleSensor* Sensor();
  // Runs the command just issued on the rig's core: `step` runs one control step of the rig
  // (and whatever else the loop feeds), until the command's completion or the options' maxMs;
  // then the wheels come to rest. All of the result but missCm.
  AvoidanceDriveResult Drive(ClosedLoopRig& rig, const std::function<void()>& step);

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
  AvoidanceDriveOptions m_options;
  std::vector<std::uint8_t> m_bits;
  std::uint64_t m_frame = 0;
};

AvoidanceDriveResult RunAvoidanceDrive(const AvoidanceDriveOptions& options);

// A test world of the folder sim/world/worlds by name ("crate_on_path", ...).
std::string TestWorldPath(const std::string& name);

}  // namespace orvo::sim::world::testing
