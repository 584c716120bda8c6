// Dead reckoning from the wheel positions, with the right reading aligned to the left one's time.
#include "robot/wheel_odometry.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace orvo::robot {
namespace {

constexpr double kWheelBase = 38.0;  // [cm]
constexpr double kPi = std::numbers::pi;

// The wheel travel [cm] of each wheel, in opposite directions, that turns the robot by `angle`.
double SpinTravel(double angle) { return angle * kWheelBase / 2.0; }

TEST(WheelOdometry, StraightRunAlongTheHeading) {
  struct Case {
    const char* name;
    double heading;  // [rad] turned on the spot first
  };
  for (const Case& c : {Case{"ahead", 0.0}, Case{"left", kPi / 2}, Case{"back", -3 * kPi / 4}}) {
    SCOPED_TRACE(c.name);
    WheelOdometry odometry(kWheelBase);
    const double turn = SpinTravel(c.heading);
    odometry.Update(-turn, 1000, turn, 1000);
    ASSERT_NEAR(odometry.Theta(), c.heading, 1e-12);
    ASSERT_NEAR(odometry.X(), 0.0, 1e-12);
    // Two readings 100 ms apart with 10 cm more on both wheels.
    odometry.Update(-turn + 10.0, 1100, turn + 10.0, 1100);
    EXPECT_NEAR(odometry.X(), 10.0 * std::cos(c.heading), 1e-9);
    EXPECT_NEAR(odometry.Y(), 10.0 * std::sin(c.heading), 1e-9);
    EXPECT_NEAR(odometry.Theta(), c.heading, 1e-12);
    EXPECT_DOUBLE_EQ(odometry.LinearVelocity(), 100.0);
    EXPECT_DOUBLE_EQ(odometry.AngularVelocity(), 0.0);
  }
}

TEST(WheelOdometry, SpinInPlaceTurnsWithoutMoving) {
  WheelOdometry odometry(kWheelBase);
  odometry.Update(0.0, 1000, 0.0, 1000);
  // 0.5 rad in 250 ms, counter-clockwise (the right wheel forward).
  odometry.Update(-SpinTravel(0.5), 1250, SpinTravel(0.5), 1250);
  EXPECT_DOUBLE_EQ(odometry.X(), 0.0);
  EXPECT_DOUBLE_EQ(odometry.Y(), 0.0);
  EXPECT_NEAR(odometry.Theta(), 0.5, 1e-12);
  EXPECT_NEAR(odometry.AngularVelocity(), 2.0, 1e-12);
  EXPECT_NEAR(odometry.LinearVelocity(), 0.0, 1e-12);
}

TEST(WheelOdometry, RightReadingIsAlignedToTheLeftReadingsTime) {
  WheelOdometry odometry(kWheelBase);
  odometry.Update(0.0, 1000, 0.0, 1000);
  // Both wheels run at 100 cm/s; the right one is read 10 ms after the left one, 1 cm further.
  odometry.Update(10.0, 1100, 11.0, 1110);
  EXPECT_NEAR(odometry.Theta(), 0.0, 1e-12);  // the aligned right position is 10 cm
  EXPECT_NEAR(odometry.AngularVelocity(), 0.0, 1e-12);
  EXPECT_NEAR(odometry.LinearVelocity(), 100.0, 1e-12);
  // The position takes the plain mean travel along the half-way heading.
  const double halfTurn = (11.0 - 10.0) / kWheelBase / 2.0;
  EXPECT_NEAR(odometry.X(), 10.5 * std::cos(halfTurn), 1e-12);
  EXPECT_NEAR(odometry.Y(), 10.5 * std::sin(halfTurn), 1e-12);

  // Next step: the aligned right position of the previous step is the base of the change.
  odometry.Update(20.0, 1200, 21.0, 1210);
  EXPECT_NEAR(odometry.Theta(), 0.0, 1e-12);
  EXPECT_NEAR(odometry.LinearVelocity(), 100.0, 1e-12);
}

TEST(WheelOdometry, AlignedRightPositionOfZeroIsAPositionLikeAnyOther) {
  WheelOdometry odometry(kWheelBase);
  odometry.Update(0.0, 1000, -5.0, 1000);
  // The right wheel runs forward from -5 cm; at the left reading's time it is exactly at 0.
  odometry.Update(0.0, 1100, 1.0, 1120);
  const double theta = odometry.Theta();
  EXPECT_NEAR(theta, 0.0, 1e-12);  // -5 cm, then 5 cm back to 0
  // From an aligned position of exactly 0 the next change is counted from 0, not from -5 or 1.
  odometry.Update(0.0, 1200, 1.0, 1200);
  EXPECT_NEAR(odometry.Theta(), theta + 1.0 / kWheelBase, 1e-12);
}

TEST(WheelOdometry, ReadingsInTheSameMillisecondKeepTheVelocities) {
  WheelOdometry odometry(kWheelBase);
  odometry.Update(0.0, 1000, 0.0, 1000);
  odometry.Update(5.0, 1100, 7.0, 1100);
  const double linear = odometry.LinearVelocity();
  const double angular = odometry.AngularVelocity();
  odometry.Update(6.0, 1100, 8.0, 1100);
  EXPECT_EQ(odometry.LinearVelocity(), linear);
  EXPECT_EQ(odometry.AngularVelocity(), angular);
  EXPECT_TRUE(std::isfinite(odometry.X()));
  EXPECT_GT(odometry.X(), 5.0);  // the pose still follows the wheels
}

TEST(WheelOdometry, HeadingStaysWithinPlusMinusPi) {
  WheelOdometry odometry(kWheelBase);
  odometry.Update(0.0, 1000, 0.0, 1000);
  odometry.Update(-SpinTravel(3.0), 1100, SpinTravel(3.0), 1100);
  odometry.Update(-SpinTravel(3.5), 1200, SpinTravel(3.5), 1200);
  EXPECT_NEAR(odometry.Theta(), 3.5 - 2 * kPi, 1e-12);
  odometry.Update(-SpinTravel(0.0), 1300, SpinTravel(0.0), 1300);
  EXPECT_NEAR(odometry.Theta(), 3.5 - 2 * kPi - 3.5 + 2 * kPi, 1e-12);
  odometry.Update(SpinTravel(3.5), 1400, -SpinTravel(3.5), 1400);
  EXPECT_NEAR(odometry.Theta(), -3.5 + 2 * kPi, 1e-12);
}

TEST(WheelOdometry, TimerWrapAround) {
  WheelOdometry odometry(kWheelBase);
  odometry.Update(0.0, 0xFFFFFFCEu, 0.0, 0xFFFFFFCEu);  // 50 ms before the wrap
  odometry.Update(10.0, 0x00000032u, 10.0, 0x00000032u);  // 50 ms after it
  EXPECT_NEAR(odometry.LinearVelocity(), 100.0, 1e-12);
  // The right reading 10 ms later, across the wrap, is still aligned.
  odometry.Update(20.0, 0x00000096u, 21.0, 0x000000A0u);
  EXPECT_NEAR(odometry.Theta(), 0.0, 1e-12);
}

TEST(WheelOdometry, ResetStartsAtTheOriginAgain) {
  WheelOdometry odometry(kWheelBase);
  odometry.Update(0.0, 1000, 0.0, 1000);
  odometry.Update(10.0, 1100, 30.0, 1100);
  odometry.Reset();
  EXPECT_EQ(odometry.X(), 0.0);
  EXPECT_EQ(odometry.Y(), 0.0);
  EXPECT_EQ(odometry.Theta(), 0.0);
  EXPECT_EQ(odometry.LinearVelocity(), 0.0);
  EXPECT_EQ(odometry.AngularVelocity(), 0.0);
  // The first reading after a reset is measured from position 0.
  odometry.Update(2.0, 5000, 2.0, 5000);
  EXPECT_DOUBLE_EQ(odometry.X(), 2.0);
}

}  // namespace
}  // namespace orvo::robot
