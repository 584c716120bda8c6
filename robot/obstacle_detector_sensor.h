#pragma once
// The visual obstacle detector as the control step's obstacle sensor: the avoidance switch and
// the steering of the last frame the camera thread fed it.

#include "robot/robot_sensors.h"

namespace orvo::vision {
class ObstacleDetector;
}

namespace orvo::robot {

class ObstacleDetectorSensor final : public ObstacleSensor {
 public:
  explicit ObstacleDetectorSensor(vision::ObstacleDetector& detector) : m_detector(detector) {}

  // The sensor over the process-wide detector.
  static ObstacleSensor* Process();

  bool IsAvoidanceEnabled() const override;
  bool GetSteering(double* speed, double* turn) override;

 private:
  vision::ObstacleDetector& m_detector;
};

}  // namespace orvo::robot
