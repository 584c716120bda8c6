/*
 * Checks that the motion page registers exactly five settings, each tied to the right variable and
 * holding its expected start value.
 */
#include "behaviors/pages/motion_prefs_page.h"

#include <gtest/gtest.h>

#include "app/settings_registry.h"
#include "behaviors/behavior_motion_defaults.h"
#include "behaviors/tests/behavior_test_support.h"

namespace orvo::app {
namespace {

TEST(MotionPrefsPage, KeysAndDefaults) {
  // The robot core's start values as the motion defaults (no robot core is made).
  behaviors::SetBehaviorMotionDefaultsSource(&behaviors::testing::StartMotionDefaults);
  CMotionPrefsPpg page;
  CSettingsRegistry registry;
  page.RegisterSettings(registry);
  ASSERT_EQ(registry.Size(), 5u);
  const behaviors::ManualDriveSettings& values = page.Values();
  // Pairs a key with the address of the page's own variable, so that the registry can be searched
  // both ways. If both searches give the same setting, the key is bound to that variable and not
  // to another with an equal value.
  struct Case {
    const char* key;
    const int* variable;
    int value;
  };
  const Case cases[] = {
      {"MotionAngularManual", &values.MotionAngularManual, 30},
      {"MotionLinearManual", &values.MotionLinearManual, 10},
      {"MotionPowerStopped", &values.MotionPowerStopped, 0},
      {"MotionPowerMoving", &values.MotionPowerMoving, 60},
      {"MotionSwapDirections", &values.MotionSwapDirections, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const CSetting* setting = registry.FindKey(c.key);
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(registry.Find(c.variable), setting);
    EXPECT_EQ(*c.variable, c.value);
  }
}

}  // namespace
}  // namespace orvo::app
