/*
 * Gives the manual-drive values their defaults and ties each to a stored setting. The constructor
 * must fill in the two powers first, because RegisterSettings passes on what they hold as their
 * defaults; the speeds and the swap flag take theirs from a fresh settings object.
 */
#include "app/settings/motion_prefs_page.h"

#include "behaviors/behavior_motion_defaults.h"

namespace orvo::app {

CMotionPrefsPpg::CMotionPrefsPpg() {
  const behaviors::BehaviorMotionDefaults defaults = behaviors::GetBehaviorMotionDefaults();
  m_values.MotionPowerStopped = defaults.powerStopped;
  m_values.MotionPowerMoving = defaults.powerMoving;
}

void CMotionPrefsPpg::RegisterSettings(CSettingsRegistry& registry) {
  const behaviors::ManualDriveSettings start;
  registry.RegisterInt(&m_values.MotionAngularManual, "MotionAngularManual",
                       start.MotionAngularManual);
  registry.RegisterInt(&m_values.MotionLinearManual, "MotionLinearManual",
                       start.MotionLinearManual);
  // Registering again after a change would make the changed power the default.
  registry.RegisterInt(&m_values.MotionPowerStopped, "MotionPowerStopped",
                       m_values.MotionPowerStopped);
  registry.RegisterInt(&m_values.MotionPowerMoving, "MotionPowerMoving",
                       m_values.MotionPowerMoving);
  registry.RegisterInt(&m_values.MotionSwapDirections, "MotionSwapDirections",
                       start.MotionSwapDirections);
}

}  // namespace orvo::app
