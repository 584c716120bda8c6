#pragma once
// Camera sightings computed from geometry for the closed-loop tests: objects and colour patches
// at fixed points of the odometry frame, seen from the robot's pose (the simulator's wheels
// slip nowhere, so the published odometry is the true pose) by a camera with the trackers'
// field of view, and reported to the rig's trackers as the camera side would.

#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "robot/tests/robot_rig.h"

namespace orvo::robot::testing {

class SightingWorld {
 public:
  static constexpr int kFrameWidth = 640;
  static constexpr int kFrameHeight = 480;

  struct Thing {
    double x = 0.0;  // [cm]
    double y = 0.0;
    bool visible = true;
  };

  SightingWorld(RobotRig& rig, double fovDegrees = 62.0) : m_rig(rig) {
    m_halfTangent = std::tan(fovDegrees * 3.14159265358979323846 / 360.0);
  }

  std::map<std::string, Thing> objects;
  Thing patch{0.0, 0.0, false};  // the colour patch
  double patchAreaAt100 = 4000.0;  // [pixels] of the patch's box at 100 cm

  // The column (frame x) and forward distance of a point seen from the pose; false when out
  // of view.
  bool Project(double px, double py, double* column, double* forward) const {
    const RobotState pose = m_rig.Robot().GetState();
    const double dx = px - pose.x;
    const double dy = py - pose.y;
    const double ahead = std::cos(pose.theta) * dx + std::sin(pose.theta) * dy;
    const double lateral = -std::sin(pose.theta) * dx + std::cos(pose.theta) * dy;
    if (ahead <= 1.0) return false;
    const double half = kFrameWidth * 0.5;
    const double x = half - lateral * half / (m_halfTangent * ahead);
    if (x < 0.0 || x >= kFrameWidth) return false;
    *column = x;
    *forward = ahead;
    return true;
  }

  // One frame: the object tracker gets the tracked object's sighting (the motion action
  // reports only its object; with no object name, every recognised object in turn), the colour
  // tracker the patch's blob.
  void Report() {
    std::string name = m_rig.Objects().GetObjectName();
    double column = 0.0;
    double forward = 0.0;
    if (name.empty() && !objects.empty()) {
      auto next = objects.begin();
      std::advance(next, static_cast<long>(m_turn++ % objects.size()));
      name = next->first;
    }
    const auto found = objects.find(name);
    if (found != objects.end() && found->second.visible &&
        Project(found->second.x, found->second.y, &column, &forward)) {
      m_rig.Objects().Update(true, name.c_str(), static_cast<int>(std::lround(column)),
                             kFrameWidth, forward);
    } else {
      m_rig.Objects().Update(false, nullptr, 0, kFrameWidth, 0.0);
    }
    std::vector<vision::ColorBlob> blobs;
    if (patch.visible && Project(patch.x, patch.y, &column, &forward)) {
      const double side = std::sqrt(patchAreaAt100) * 100.0 / forward;
      const int cx = static_cast<int>(std::lround(column));
      const int halfSide = static_cast<int>(side / 2);
      blobs.push_back({cx - halfSide, 240 + halfSide, cx + halfSide, 240 - halfSide, cx, 240});
    }
    m_rig.Colors().Update(blobs, kFrameWidth);
  }

  // Steps the rig, reporting a frame every third step (about 33 frames/s), until a completion
  // arrives or `maxSteps` have run; true on a completion.
  bool Run(int maxSteps) {
    const std::size_t before = m_rig.Notices().CompletionCount();
    for (int i = 0; i < maxSteps; ++i) {
      if (i % 3 == 0) Report();
      m_rig.Step();
      if (m_rig.Notices().CompletionCount() > before) return true;
    }
    return false;
  }

  double DistanceTo(double x, double y) const {
    const RobotState pose = m_rig.Robot().GetState();
    return std::hypot(x - pose.x, y - pose.y);
  }
  // [rad] of the point off the heading.
  double BearingTo(double x, double y) const {
    const RobotState pose = m_rig.Robot().GetState();
    double b = std::atan2(y - pose.y, x - pose.x) - pose.theta;
    while (b > 3.14159265358979323846) b -= 2 * 3.14159265358979323846;
    while (b <= -3.14159265358979323846) b += 2 * 3.14159265358979323846;
    return b;
  }

 private:
  RobotRig& m_rig;
  double m_halfTangent = 0.0;
  std::size_t m_turn = 0;
};

}  // namespace orvo::robot::testing
