#pragma once
// A pinhole camera on the robot: where it sits (ahead of the wheel axle, above the floor), how
// far it is tilted down, its horizontal field of view and picture size. Pixel coordinates are
// continuous, x to the right and y down from the picture's top-left corner; pixel (i, j) covers
// [i, i + 1) x [j, j + 1) and is rendered from the ray through its centre.

#include <optional>

#include "sim/world/world_model.h"

namespace orvo::sim::world {

struct CameraMount {
  double forward = 10;          // cm ahead of the middle of the wheel axle
  double height = 40;           // cm above the floor
  double tilt = 0;              // rad, downwards
  double fieldOfView = 1.0821;  // rad, horizontal (62 degrees)
};

// The robot's two cameras: the vision camera looking ahead, and the obstacle camera lower
// down and tilted to the floor in front of the robot.
CameraMount VisionCameraMount();
CameraMount ObstacleCameraMount();

// A ray from the camera: its origin, its direction on the floor plane and its rise per unit of
// that direction (so the point at parameter t is origin + t * (dx, dy, dz)).
struct CameraRay {
  double x, y, z;
  double dx, dy, dz;
};

class PinholeCamera {
 public:
  PinholeCamera(const CameraMount& mount, int width, int height);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  double Focal() const { return m_focal; }  // pixels
  const CameraMount& Mount() const { return m_mount; }

  // The camera's own position for a robot pose.
  Vec2 Position(const Pose& robot) const;

  // Where the point (x, y, z) appears; nothing when it lies behind the camera.
  std::optional<Vec2> Project(const Pose& robot, double x, double y, double z) const;

  // The ray through the picture point (px, py).
  CameraRay Ray(const Pose& robot, double px, double py) const;

  // Components of a ray in the robot's frame for the picture point: ahead, to the left, up.
  void Direction(double px, double py, double& ahead, double& left, double& up) const;

 private:
  CameraMount m_mount;
  int m_width;
  int m_height;
  double m_focal;
  double m_cosTilt;
  double m_sinTilt;
};

}  // namespace orvo::sim::world
