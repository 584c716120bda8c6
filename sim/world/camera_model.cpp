#include "sim/world/camera_model.h"

#include <cmath>
#include <numbers>

namespace orvo::sim::world {

CameraMount VisionCameraMount() { return CameraMount{}; }

CameraMount ObstacleCameraMount() {
  CameraMount mount;
  mount.forward = 15;
  mount.height = 25;
  mount.tilt = 35 * std::numbers::pi / 180;
  return mount;
}

PinholeCamera::PinholeCamera(const CameraMount& mount, int width, int height)
    : m_mount(mount),
      m_width(width),
      m_height(height),
      m_focal(width / 2.0 / std::tan(mount.fieldOfView / 2)),
      m_cosTilt(std::cos(mount.tilt)),
      m_sinTilt(std::sin(mount.tilt)) {}

Vec2 PinholeCamera::Position(const Pose& robot) const {
  return {robot.x + m_mount.forward * std::cos(robot.theta),
          robot.y + m_mount.forward * std::sin(robot.theta)};
}

void PinholeCamera::Direction(double px, double py, double& ahead, double& left,
                              double& up) const {
  const double a = (px - m_width / 2.0) / m_focal;   // right in the picture
  const double b = (py - m_height / 2.0) / m_focal;  // down in the picture
  ahead = m_cosTilt - b * m_sinTilt;
  left = -a;
  up = -m_sinTilt - b * m_cosTilt;
}

CameraRay PinholeCamera::Ray(const Pose& robot, double px, double py) const {
  double ahead, left, up;
  Direction(px, py, ahead, left, up);
  const double c = std::cos(robot.theta);
  const double s = std::sin(robot.theta);
  const Vec2 origin = Position(robot);
  return {origin.x, origin.y, m_mount.height, ahead * c - left * s, ahead * s + left * c, up};
}

std::optional<Vec2> PinholeCamera::Project(const Pose& robot, double x, double y,
                                           double z) const {
  const Vec2 origin = Position(robot);
  const double c = std::cos(robot.theta);
  const double s = std::sin(robot.theta);
  const double wx = x - origin.x;
  const double wy = y - origin.y;
  const double ahead = wx * c + wy * s;
  const double left = -wx * s + wy * c;
  const double up = z - m_mount.height;
  // Camera axes in the robot frame: forward (cos, 0, -sin), down (-sin, 0, -cos), right (0, -1, 0).
  const double depth = ahead * m_cosTilt - up * m_sinTilt;
  if (depth <= 1e-9) return std::nullopt;
  const double down = -ahead * m_sinTilt - up * m_cosTilt;
  return Vec2{m_width / 2.0 + m_focal * (-left) / depth, m_height / 2.0 + m_focal * down / depth};
}

}  // namespace orvo::sim::world
