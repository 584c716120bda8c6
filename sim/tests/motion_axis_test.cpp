#include "sim/motion_axis.h"

#include <gtest/gtest.h>

namespace orvo::sim {
namespace {

constexpr std::int32_t kOne = 65536;  // 1 count/cycle, or 1 count/cycle^2

MotionAxis ContouringAxis(std::int32_t velocity, std::uint32_t acc, std::uint32_t dec) {
  MotionAxis axis;
  axis.Buffered() = {MotionAxis::kVelocityContouring, velocity, acc, dec, 0};
  axis.Update();
  return axis;
}

TEST(MotionAxis, CyclesAre150Microseconds) {
  EXPECT_EQ(MotionAxis::CyclesAt(3), 20u);
  EXPECT_EQ(MotionAxis::CyclesAt(1), 6u);
  EXPECT_EQ(MotionAxis::CyclesAt(1000), 6666u);
}

TEST(MotionAxis, BufferedRegistersWaitForUpdate) {
  MotionAxis axis;
  axis.Buffered() = {MotionAxis::kVelocityContouring, 10 * kOne, kOne, kOne, 1500};
  axis.Step(100);
  EXPECT_EQ(axis.CommandedVelocity(), 0);
  EXPECT_EQ(axis.CommandedPosition(), 0);
  EXPECT_EQ(axis.Active().motorCommand, 0);
  axis.Update();
  EXPECT_EQ(axis.Active().motorCommand, 1500);
  axis.Step(1);
  EXPECT_EQ(axis.CommandedVelocity(), kOne);
}

struct ProfileCase {
  const char* name;
  std::int32_t startVelocity;  // reached first with a fast ramp
  std::int32_t target;
  std::uint32_t acc, dec;
  std::uint64_t cycles;
  std::int32_t velocity;  // expected afterwards
  std::int32_t distance;  // counts moved in those cycles
};

TEST(MotionAxis, VelocityContouringCycleByCycle) {
  const ProfileCase cases[] = {
      // 1+2+...+10 while accelerating, then 10 cycles at 10.
      {"ramp up then cruise", 0, 10 * kOne, kOne, kOne, 20, 10 * kOne, 155},
      {"deceleration to rest", 10 * kOne, 0, kOne, 2 * kOne, 6, 0, 8 + 6 + 4 + 2},
      // Slowing never passes zero in one cycle; the reverse run then accelerates.
      {"reversal", 3 * kOne, -2 * kOne, kOne, 2 * kOne, 4, -2 * kOne, 1 + 0 - 1 - 2},
      {"reverse ramp", 0, -3 * kOne, kOne, kOne, 5, -3 * kOne, -1 - 2 - 3 - 3 - 3},
      {"no acceleration never starts", 0, 5 * kOne, 0, kOne, 1000, 0, 0},
      {"fractional velocity", 0, kOne / 2, kOne, kOne, 8, kOne / 2, 4},
  };
  for (const auto& c : cases) {
    MotionAxis axis = ContouringAxis(c.startVelocity, 0x7FFFFFFF, 0x7FFFFFFF);
    axis.Step(1);
    ASSERT_EQ(axis.CommandedVelocity(), c.startVelocity) << c.name;
    const std::int32_t start = axis.CommandedPosition();
    axis.Buffered().velocity = c.target;
    axis.Buffered().acceleration = c.acc;
    axis.Buffered().deceleration = c.dec;
    axis.Update();
    axis.Step(c.cycles);
    EXPECT_EQ(axis.CommandedVelocity(), c.velocity) << c.name;
    EXPECT_EQ(axis.CommandedPosition() - start, c.distance) << c.name;
  }
}

TEST(MotionAxis, OtherProfileModesStandStill) {
  MotionAxis axis = ContouringAxis(5 * kOne, kOne, kOne);
  axis.Step(10);
  axis.Buffered().profileMode = 0;
  axis.Update();
  const std::int32_t position = axis.CommandedPosition();
  axis.Step(100);
  EXPECT_EQ(axis.CommandedVelocity(), 0);
  EXPECT_EQ(axis.CommandedPosition(), position);
}

TEST(MotionAxis, PositionWrapsAt32Bits) {
  MotionAxis axis = ContouringAxis(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF);
  axis.Step(1);                  // just under 32768 counts per cycle
  axis.Step(65536);              // 2^31 counts and more
  EXPECT_LT(axis.CommandedPosition(), 0);
  axis.Reset();
  EXPECT_EQ(axis.CommandedPosition(), 0);
  EXPECT_EQ(axis.Active().profileMode, 0);
}

}  // namespace
}  // namespace orvo::sim
