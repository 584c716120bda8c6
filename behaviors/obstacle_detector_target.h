#pragma once
// The visual obstacle detector as a behaviour record sets it up (its avoidance method and
// tolerance).

#include "behaviors/avoidance_settings_target.h"
#include "vision/obstacle_detector.h"

namespace orvo::behaviors {

class ObstacleDetectorTarget final : public AvoidanceSettingsTarget {
 public:
  explicit ObstacleDetectorTarget(vision::ObstacleDetector& detector) : m_detector(detector) {}
  void UseColorMethod() override { m_detector.UseColorMethod(); }
  void UseIntensityMethod() override { m_detector.UseIntensityMethod(); }
  void SetTolerance(double tolerance) override { m_detector.SetTolerance(tolerance); }

 private:
  vision::ObstacleDetector& m_detector;
};

}  // namespace orvo::behaviors
