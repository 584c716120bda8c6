/*
 * Checks the battery model's voltage over time in its three forms, and the conversion from volts
 * to a converter reading.
 */
#include "sim/battery_model.h"

#include <gtest/gtest.h>

namespace orvo::sim {
namespace {

TEST(BatteryModel, ConstantRampAndScript) {
  EXPECT_DOUBLE_EQ(BatteryModel::Constant(12.6).VoltsAt(99'999), 12.6);

  const BatteryModel ramp = BatteryModel::Ramp(13.0, -0.5);
  EXPECT_DOUBLE_EQ(ramp.VoltsAt(0), 13.0);
  // The rate is in volts per second and the time in milliseconds: 13.0 - 0.5 * 1.5 = 12.25.
  EXPECT_DOUBLE_EQ(ramp.VoltsAt(1500), 12.25);
  EXPECT_DOUBLE_EQ(ramp.VoltsAt(60'000), 0.0);  // never below empty

  const BatteryModel script =
      BatteryModel::Scripted({{1000, 12.0}, {3000, 13.0}, {5000, 13.0}, {5000, 11.0}});
  // Before the first point its voltage holds; between points it is interpolated, so 2000 ms lies
  // halfway from 12.0 to 13.0.
  EXPECT_DOUBLE_EQ(script.VoltsAt(0), 12.0);
  EXPECT_DOUBLE_EQ(script.VoltsAt(2000), 12.5);
  EXPECT_DOUBLE_EQ(script.VoltsAt(4999), 13.0);
  EXPECT_DOUBLE_EQ(script.VoltsAt(5000), 11.0);  // a step
  EXPECT_DOUBLE_EQ(script.VoltsAt(9000), 11.0);
}

TEST(BatteryModel, ChannelReadingFollowsTheDividerAndConverter) {
  // A reading converts back with 5 V / 65535 per step and the 147:47 divider.
  for (const double volts : {0.0, 10.5, 12.6, 13.5, 15.0}) {
    const double back = BatteryModel::ChannelReading(volts) * (5.0 / 65535.0) * (147.0 / 47.0);
    // One converter step is about 2.39e-4 V at the battery, so the tolerance allows just over one
    // step.
    EXPECT_NEAR(back, volts, 2.5e-4) << volts;
  }
  // Full scale is 5 * 147 / 47, about 15.64 V; readings beyond it stay at the limit instead of
  // wrapping.
  EXPECT_EQ(BatteryModel::ChannelReading(20.0), 65535);  // above full scale
  EXPECT_EQ(BatteryModel::ChannelReading(-1.0), 0);
}

}  // namespace
}  // namespace orvo::sim
