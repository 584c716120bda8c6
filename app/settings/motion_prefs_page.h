#pragma once
// The Motion page's settings (robot settings): the manual-drive speeds, the motor powers and
// the arrow direction. The motion action reads the values at each drive command. The page's
// window comes with the settings sheet; this is its model.

#include "app/main_window/main_window_parts.h"
#include "behaviors/manual_drive_settings.h"

namespace orvo::app {

class CMotionPrefsPpg final : public SettingsPage {
 public:
  static constexpr int kTemplate = 297;

  // The power defaults are the robot core's start values as the behaviour record read them.
  CMotionPrefsPpg();

  // "MotionAngularManual" 30, "MotionLinearManual" 10, "MotionPowerStopped" and
  // "MotionPowerMoving" (the robot core's), "MotionSwapDirections" 0.
  void RegisterSettings(CSettingsRegistry& registry) override;

  const behaviors::ManualDriveSettings& Values() const { return m_values; }
  behaviors::ManualDriveSettings& Values() { return m_values; }

 private:
  behaviors::ManualDriveSettings m_values;
};

}  // namespace orvo::app
