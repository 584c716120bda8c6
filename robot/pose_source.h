#pragma once
// Where the trackers take the robot's pose when a camera detection arrives: the robot core's
// published snapshot (never the serial line, so that a camera or GUI thread never waits on the
// motor boards). Empty: no pose is known, and detections are not placed in the odometry frame.

#include <functional>

namespace orvo::robot {

struct Pose {
  double x = 0.0;      // [cm]
  double y = 0.0;      // [cm]
  double theta = 0.0;  // [rad]
};

// True with the pose filled in, false when none is available.
using PoseSource = std::function<bool(Pose*)>;

}  // namespace orvo::robot
