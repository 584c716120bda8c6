// The robot battery monitor: level, and the charging state from the voltage's slopes.
#include "robot/battery_monitor.h"

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"

namespace orvo::robot {
namespace {

constexpr std::uint32_t kReadingMs = 60;  // every sixth 10 ms control step

class BatteryMonitorTest : public ::testing::Test {
 protected:
  // `count` readings of `volts`, one every 60 ms.
  void Feed(double volts, int count) {
    for (int i = 0; i < count; ++i) {
      m_time += kReadingMs;
      m_monitor.Update(volts, m_time, false);
    }
  }

  BatteryMonitor m_monitor;
  std::uint32_t m_time = 0xFFFFFF00u;  // the timer wraps during the tests
};

TEST_F(BatteryMonitorTest, LevelAfterFiveReadings) {
  EXPECT_EQ(m_monitor.Level(), -1.0);
  Feed(12.0, 4);
  EXPECT_EQ(m_monitor.Level(), -1.0);
  Feed(12.0, 1);
  EXPECT_DOUBLE_EQ(m_monitor.Level(), 0.6);
  // The next five readings make the next level; clamped to 0..1.
  Feed(13.5, 4);
  EXPECT_DOUBLE_EQ(m_monitor.Level(), 0.6);
  Feed(13.5, 1);
  EXPECT_EQ(m_monitor.Level(), 1.0);
  Feed(9.0, 5);
  EXPECT_EQ(m_monitor.Level(), 0.0);
  m_monitor.Reset();
  EXPECT_EQ(m_monitor.Level(), -1.0);
  EXPECT_EQ(m_monitor.State(), kBatteryUnknown);
}

TEST_F(BatteryMonitorTest, FirstStateOnceTenSlopesAreKnown) {
  struct Case {
    double volts;
    BatteryState expected;
  };
  for (const Case& c : {Case{12.0, kOnBattery}, Case{13.5, kOnBattery}, Case{14.0, kCharging}}) {
    SCOPED_TRACE(c.volts);
    BatteryMonitor monitor;
    std::uint32_t time = 0;
    for (int i = 0; i < 10; ++i) monitor.Update(c.volts, time += kReadingMs, false);
    EXPECT_EQ(monitor.State(), kBatteryUnknown);  // the first reading gives no slope
    monitor.Update(c.volts, time += kReadingMs, false);
    EXPECT_EQ(monitor.State(), c.expected);
  }
}

TEST_F(BatteryMonitorTest, ANoisyVoltageCountsAsCharging) {
  for (int i = 0; i < 11; ++i) Feed(i % 2 == 0 ? 12.0 : 12.2, 1);  // +-3.3 V/s
  EXPECT_EQ(m_monitor.State(), kCharging);
}

TEST_F(BatteryMonitorTest, ChargerPluggedInTakesFourAnalysesAboveThirteenAndAHalf) {
  Feed(12.0, 11);
  ASSERT_EQ(m_monitor.State(), kOnBattery);
  Feed(14.0, 3);
  EXPECT_EQ(m_monitor.State(), kOnBattery);
  Feed(14.0, 1);
  EXPECT_EQ(m_monitor.State(), kCharging);
}

TEST_F(BatteryMonitorTest, ASteepRiseSwitchesAtOnce) {
  Feed(12.0, 11);
  ASSERT_EQ(m_monitor.State(), kOnBattery);
  Feed(13.4, 1);  // 23 V/s, still below 13.5 V
  EXPECT_EQ(m_monitor.State(), kCharging);
}

TEST_F(BatteryMonitorTest, ChargerUnpluggedNeedsQuietAnalysesInARow) {
  Feed(14.0, 11);
  ASSERT_EQ(m_monitor.State(), kCharging);
  // The drop's slope keeps the variance up while it is in the ring; evidence that does not
  // grow in consecutive analyses falls back, so the switch waits for four quiet ones.
  Feed(12.5, 10);
  EXPECT_EQ(m_monitor.State(), kCharging);
  Feed(12.5, 5);
  EXPECT_EQ(m_monitor.State(), kOnBattery);
}

TEST_F(BatteryMonitorTest, AReadingInTheSameMillisecondIsSkipped) {
  Feed(12.0, 1);
  m_monitor.Update(20.0, m_time, false);  // no time has passed: no slope, no level sample
  Feed(12.0, 10);
  EXPECT_EQ(m_monitor.State(), kOnBattery);
  EXPECT_DOUBLE_EQ(m_monitor.Level(), 0.6);
}

TEST(BatteryMonitorLog, AnalysesAreLoggedWhenAsked) {
  platform::testing::TempDir folder;
  platform::testing::ScopedWorkingDir inFolder(folder.Path());
  BatteryMonitor monitor;
  std::uint32_t time = 0;
  for (int i = 0; i < 11; ++i) monitor.Update(12.0, time += kReadingMs, true);
  const std::string log = platform::testing::ReadFileText(folder.File("hwlog.txt"));
  EXPECT_NE(log.find("Battery voltage 12.0000  differential: 0.0000  peak_diff: 0.0000  "
                     "variance: 0.0000  state: 1\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace orvo::robot
