/*
 * Passes the control step's questions about obstacles straight to the vision detector; the
 * process-wide sensor is built on the first call of Process.
 */
#include "robot/obstacle_detector_sensor.h"

#include "vision/obstacle_detector.h"

namespace orvo::robot {

ObstacleSensor* ObstacleDetectorSensor::Process() {
  static ObstacleDetectorSensor sensor(*vision::ObstacleDetector::Instance());
  return &sensor;
}

bool ObstacleDetectorSensor::IsAvoidanceEnabled() const {
  return m_detector.IsAvoidanceEnabled();
}

bool ObstacleDetectorSensor::GetSteering(double* speed, double* turn) {
  return m_detector.GetSteering(speed, turn);
}

}  // namespace orvo::robot
