// The power policy of the control step: the laptop on mains or low (18, 16), the robot battery
// monitor and the charger stop (15), with a scripted laptop power status and the simulator's
// battery voltages.
#include <string>

#include <gtest/gtest.h>

#include "robot/tests/robot_rig.h"
#include "sim/battery_model.h"

namespace orvo::robot {
namespace {

using testing::RigOptions;
using testing::RobotRig;

constexpr int kBatteryBoard = 1;  // the left board measures the battery

RigOptions WithHardwareKeys(const std::string& keys) { return {"[hardware]\n" + keys, false}; }

TEST(RobotPowerPolicy, LaptopPower) {
  struct Case {
    const char* what;
    bool acOnline;
    int percent;
    bool disregardCharging;
    RobotStatus expected;  // RS_EXECUTING: the command runs on
  };
  const Case cases[] = {
      {"on mains", true, 80, false, RS_LAPTOP_CHARGING},
      {"on mains, disregarded", true, 80, true, RS_EXECUTING},
      {"on mains and low", true, 5, false, RS_LAPTOP_CHARGING},
      {"on mains disregarded, low", true, 5, true, RS_LAPTOP_POWER_LOW},
      {"at 10 percent", false, 10, false, RS_LAPTOP_POWER_LOW},
      {"empty", false, 0, false, RS_LAPTOP_POWER_LOW},
      {"at 11 percent", false, 11, false, RS_EXECUTING},
      {"charge unknown", false, 255, false, RS_EXECUTING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RobotRig rig(WithHardwareKeys(c.disregardCharging ? "disregard_charging_laptop=1\n" : ""));
    ASSERT_TRUE(rig.Ready());
    rig.Power().Set(c.acOnline, c.percent);
    rig.Step();
    // A command issued between two steps ends in the next one, with the wheels stopped.
    ASSERT_EQ(rig.Robot().Move(50), RS_SUCCESS);
    rig.Step();
    const auto completions = rig.Notices().Completions();
    if (c.expected == RS_EXECUTING) {
      EXPECT_TRUE(completions.empty());
      EXPECT_NE(rig.LeftTarget(), 0);
      EXPECT_EQ(rig.Robot().GetState().status, RS_EXECUTING);
    } else {
      ASSERT_EQ(completions.size(), 1u);
      EXPECT_EQ(completions[0].status, c.expected);
      EXPECT_EQ(rig.LeftTarget(), 0);
      EXPECT_EQ(rig.RightTarget(), 0);
      EXPECT_EQ(rig.Robot().GetState().controller, nullptr);
    }
  }
}

TEST(RobotPowerPolicy, PluggingInMidMotionStopsTheRobot) {
  RobotRig rig;
  ASSERT_TRUE(rig.Ready());
  rig.Power().Set(false, 60);
  ASSERT_EQ(rig.Robot().Rotate(180), RS_SUCCESS);
  for (int i = 0; i < 50; ++i) rig.Step();
  ASSERT_NE(rig.RightTarget(), 0);
  rig.Power().Set(true, 60);
  rig.Step();
  ASSERT_EQ(rig.Notices().CompletionCount(), 1u);
  EXPECT_EQ(rig.Notices().Completions()[0].status, RS_LAPTOP_CHARGING);
  EXPECT_EQ(rig.LeftTarget(), 0);
  EXPECT_EQ(rig.RightTarget(), 0);
  // Further steps on mains neither notify nor keep sending stops once the wheels stand still.
  for (int i = 0; i < 50; ++i) rig.Step();
  rig.Bus().ClearCommandLog();
  for (int i = 0; i < 10; ++i) rig.Step();
  for (const auto& command : rig.Boards().Commands()) {
    EXPECT_EQ(command.find("SetVelocity"), std::string::npos) << command;
  }
  EXPECT_EQ(rig.Notices().CompletionCount(), 1u);
}

TEST(RobotPowerPolicy, BatteryLevelAfterFiveReadings) {
  RobotRig rig(WithHardwareKeys("log_battery=1\n"));
  ASSERT_TRUE(rig.Ready());
  rig.Bus().SetBattery(kBatteryBoard, sim::BatteryModel::Constant(12.0));
  double level = -1.0;
  bool charging = true;
  // The monitor reads the voltage in every sixth step; the level needs five readings.
  for (int i = 0; i < 29; ++i) rig.Step();
  EXPECT_FALSE(rig.Robot().GetBattery(&level, &charging));
  rig.Step();
  ASSERT_TRUE(rig.Robot().GetBattery(&level, &charging));
  EXPECT_NEAR(level, (12.0 - 10.5) / 2.5, 0.01);
  // A steady 12 V: running on the battery once ten slopes are known; the command runs.
  for (int i = 0; i < 40; ++i) rig.Step();
  ASSERT_TRUE(rig.Robot().GetBattery(&level, &charging));
  EXPECT_FALSE(charging);
  ASSERT_EQ(rig.Robot().Move(30), RS_SUCCESS);
  EXPECT_TRUE(rig.StepUntilCompletion(1000));
  EXPECT_EQ(rig.Notices().Completions()[0].status, RS_SUCCESS);
  bool analysisLogged = false;
  for (const std::string& line : rig.Boards().HardwareLogLines()) {
    if (line.rfind("Battery voltage ", 0) == 0 && line.find("state: 1") != std::string::npos) {
      analysisLogged = true;
    }
  }
  EXPECT_TRUE(analysisLogged);
}

TEST(RobotPowerPolicy, ChargerStop) {
  struct Case {
    const char* what;
    std::string keys;
    RobotStatus expected;  // RS_EXECUTING: the command runs on
  };
  const Case cases[] = {
      {"charging stops the robot", "", RS_CHARGER_PLUGGED_IN},
      {"stop_when_charging off", "stop_when_charging=0\n", RS_EXECUTING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RobotRig rig(WithHardwareKeys(c.keys));
    ASSERT_TRUE(rig.Ready());
    // Above 13.5 V the first analysis (after eleven readings) finds the battery charging.
    rig.Bus().SetBattery(kBatteryBoard, sim::BatteryModel::Constant(14.0));
    for (int i = 0; i < 70; ++i) rig.Step();
    double level = 0.0;
    bool charging = false;
    ASSERT_TRUE(rig.Robot().GetBattery(&level, &charging));
    EXPECT_TRUE(charging);
    EXPECT_EQ(level, 1.0);
    ASSERT_EQ(rig.Robot().Move(50), RS_SUCCESS);
    rig.Step();
    if (c.expected == RS_EXECUTING) {
      EXPECT_EQ(rig.Notices().CompletionCount(), 0u);
      EXPECT_NE(rig.LeftTarget(), 0);
    } else {
      ASSERT_EQ(rig.Notices().CompletionCount(), 1u);
      EXPECT_EQ(rig.Notices().Completions()[0].status, c.expected);
      EXPECT_EQ(rig.LeftTarget(), 0);
    }
  }
}

TEST(RobotPowerPolicy, ChargerPluggedInDuringAMotion) {
  RobotRig rig;
  ASSERT_TRUE(rig.Ready());
  // 12 V for two seconds (the monitor settles on the battery), then the charger lifts it to
  // 14 V: four analyses in a row above 13.5 V switch to charging, which ends the motion.
  rig.Bus().SetBattery(kBatteryBoard,
                       sim::BatteryModel::Scripted({{0, 12.0}, {2000, 12.0}, {2000, 14.0}}));
  const std::uint64_t pluggedIn = rig.Clock().NowMs() + 2000;
  ASSERT_EQ(rig.Robot().Move(1000), RS_SUCCESS);
  ASSERT_TRUE(rig.StepUntilCompletion(400));
  EXPECT_EQ(rig.Notices().Completions()[0].status, RS_CHARGER_PLUGGED_IN);
  const std::uint32_t endedAt = rig.Notices().Completions()[0].state.timeStamp;
  EXPECT_GT(endedAt, pluggedIn);
  EXPECT_LT(endedAt, pluggedIn + 400);
  EXPECT_EQ(rig.LeftTarget(), 0);
}

}  // namespace
}  // namespace orvo::robot
