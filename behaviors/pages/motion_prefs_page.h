#pragma once
// The Motion page of the settings sheet (robot settings): the manual-drive speeds, the motor
// powers and the arrow direction. The motion action reads the values at each drive command; the
// page edits a copy while the sheet is open and stores it on OK.

#include "app/dialog/property_page.h"
#include "app/main_window/main_window_parts.h"
#include "behaviors/manual_drive_settings.h"

namespace orvo::app {

class CMotionPrefsPpg final : public SettingsPage, public CPropertyPage {
 public:
  static constexpr int kTemplate = 297;

  // The power defaults are the robot core's start values as the behaviour record read them.
  CMotionPrefsPpg();

  // "MotionAngularManual" 30, "MotionLinearManual" 10, "MotionPowerStopped" and
  // "MotionPowerMoving" (the robot core's), "MotionSwapDirections" 0.
  void RegisterSettings(CSettingsRegistry& registry) override;

  const behaviors::ManualDriveSettings& Values() const { return m_values; }
  behaviors::ManualDriveSettings& Values() { return m_values; }

  DialogTable Table() const override;
  Rect PageSize() const override;
  void OnInitDialog() override;
  // "Restore Factory Settings" (1192) shows the defaults; nothing is stored before OK.
  void OnCommand(int id) override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  behaviors::ManualDriveSettings m_values;
  behaviors::ManualDriveSettings m_defaults;
  behaviors::ManualDriveSettings m_work;  // edited while the sheet is open
};

}  // namespace orvo::app
