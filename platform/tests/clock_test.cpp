/*
 * Checks calendar arithmetic, a hand-driven clock and the system's clocks, the first two with
 * fixed values so that their results do not depend on the machine.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace orvo::platform {
namespace {

TEST(Clock, CalendarConversionRoundTrips) {
  // The edges covered: the epoch itself, the leap day of a century year, 2^31 seconds (one past a
  // signed 32-bit count) and the last millisecond before 1970, whose epoch value is -1.
  const LocalTime times[] = {
      {1970, 1, 1, 0, 0, 0, 0, 0},   {2005, 3, 3, 14, 7, 9, 45, 60},
      {2000, 2, 29, 23, 59, 59, 999, -300}, {2038, 1, 19, 3, 14, 8, 1, 0},
      {1969, 12, 31, 23, 59, 59, 999, 0}};
  for (const auto& t : times) {
    const LocalTime back = LocalTimeFromEpochMs(EpochMsFromLocalTime(t), t.utcOffsetMinutes);
    EXPECT_EQ(back.year, t.year);
    EXPECT_EQ(back.month, t.month);
    EXPECT_EQ(back.day, t.day);
    EXPECT_EQ(back.hour, t.hour);
    EXPECT_EQ(back.minute, t.minute);
    EXPECT_EQ(back.second, t.second);
    EXPECT_EQ(back.millisecond, t.millisecond);
    EXPECT_EQ(back.utcOffsetMinutes, t.utcOffsetMinutes);
  }
  EXPECT_EQ(EpochMsFromLocalTime({2005, 3, 3, 0, 0, 0, 0, 0}), 1'109'808'000'000LL);
}

TEST(Clock, VirtualClockMovesOnlyWhenAdvanced) {
  VirtualClock clock(0xFFFF'FFF0ull);
  clock.SetLocalTime({2005, 12, 31, 23, 59, 59, 990, 60});
  EXPECT_EQ(clock.NowMs(), 0xFFFF'FFF0ull);
  // 0xFFFFFFF0 + 0x20 = 0x100000010, whose low 32 bits are 0x10. The same 32 ms take the wall
  // clock from 23:59:59.990 to 00:00:00.022 on New Year's Day.
  clock.AdvanceMs(0x20);
  EXPECT_EQ(clock.NowMs(), 0x1'0000'0010ull);
  EXPECT_EQ(clock.TimerMs(), 0x10u);  // the 32-bit reading wraps
  const LocalTime now = clock.Now();
  EXPECT_EQ(now.year, 2006);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.millisecond, 22);
  EXPECT_EQ(now.utcOffsetMinutes, 60);
}

TEST(Clock, SystemClocksAreSane) {
  const std::uint64_t a = SystemMonotonicClock().NowMs();
  EXPECT_GE(SystemMonotonicClock().NowMs(), a);
  const LocalTime now = SystemWallClock().Now();
  EXPECT_GE(now.year, 2020);
  EXPECT_LT(now.millisecond, 1000);
}

}  // namespace
}  // namespace orvo::platform
