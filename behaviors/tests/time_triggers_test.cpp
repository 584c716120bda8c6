// Time triggers under the C library's zone rules (POSIX TZ strings) with a virtual UTC clock:
// when a time of day or a repeat fires first, on ordinary days and on the days the clocks
// change (the expected instants come from GNU date under the same TZ), the order of the
// schedule, and a run whose only behaviour fires once by its time completing after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "behaviors/tests/trigger_engine_fixture.h"
#include "behaviors/time_triggers.h"

namespace orvo::behaviors::testing {
namespace {

constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kEasternUs = "EST5EDT,M3.2.0,M11.1.0";

// The instant of a local time under `zone`, as GNU date reads it.
std::time_t DateInZone(const std::string& zone, const std::string& local) {
  const std::string command = "TZ='" + zone + "' date -d '" + local + "' +%s";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  long long seconds = -1;
  if (std::fscanf(pipe, "%lld", &seconds) != 1) seconds = -1;
  ::pclose(pipe);
  return static_cast<std::time_t>(seconds);
}

class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (m_old.empty()) {
      ::unsetenv("TZ");
    } else {
      ::setenv("TZ", m_old.c_str(), 1);
    }
    ::tzset();
  }

 private:
  std::string m_old;
};

class TimeTriggerTest : public TriggerEngineTest {
 protected:
  TimeTriggerTest() : triggers(set, engine, [this] { return now; }) { services.AttachTimeTriggers(&triggers); }

  static CBehavior AtTime(int hours, int minutes, int modifier, int repeat) {
    CBehavior record;
    record.ConditionTime = 1;
    record.TimeHours = hours;
    record.TimeMinutes = minutes;
    record.TimeModifier = modifier;
    record.TimeRepeatInterval = repeat;
    return WithMove(record);
  }
  void Put(int slot, CBehavior record) { set.Behavior(slot) = record; }

  std::time_t now = 0;
  CTimeTriggers triggers;
};

struct FirstFiring {
  const char* zone;
  const char* scheduledAt;  // local time of Run
  int hours, minutes, modifier, repeat;
  const char* firesAt;  // local time of the first firing
};

class FirstFiringTest : public TimeTriggerTest, public ::testing::WithParamInterface<FirstFiring> {};

TEST_P(FirstFiringTest, TheFirstFiringIsTheLocalClockTimeGnuDateGives) {
  const FirstFiring& c = GetParam();
  ZoneScope zone(c.zone);
  now = DateInZone(c.zone, c.scheduledAt);
  ASSERT_GT(now, 0);
  Put(4, AtTime(c.hours, c.minutes, c.modifier, c.repeat));
  const std::unique_ptr<TimeTriggerEntry> entry = triggers.MakeTimeTrigger(4);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->nextTime, DateInZone(c.zone, c.firesAt)) << c.scheduledAt << " -> " << c.firesAt;
  EXPECT_EQ(entry->repeat, c.repeat);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, FirstFiringTest,
    ::testing::Values(
        FirstFiring{kCentralEurope, "2026-01-15 10:00", 12, 30, TIME_AM, 0, "2026-01-16 00:30"},
        FirstFiring{kCentralEurope, "2026-01-15 10:00", 12, 30, TIME_PM, 0, "2026-01-15 12:30"},
        FirstFiring{kCentralEurope, "2026-01-15 22:10", 8, 0, TIME_PM, 3600, "2026-01-15 23:00"},
        FirstFiring{kCentralEurope, "2026-01-15 12:00", 0, 0, -1, 60, "2026-01-15 12:01"},
        // Spring forward (29 March, 02:00 -> 03:00): tomorrow is 23 hours away, and a time
        // after the change on the day itself is summer time.
        FirstFiring{kCentralEurope, "2026-03-28 10:00", 9, 0, TIME_AM, 0, "2026-03-29 09:00"},
        FirstFiring{kCentralEurope, "2026-03-29 01:00", 9, 0, TIME_AM, 0, "2026-03-29 09:00"},
        // Repeats stay in seconds across the change: 01:00 winter time plus whole hours.
        FirstFiring{kCentralEurope, "2026-03-29 04:00", 1, 0, TIME_AM, 3600, "2026-03-29 04:00"},
        // Fall back (25 October, 03:00 -> 02:00): tomorrow is 25 hours away.
        FirstFiring{kCentralEurope, "2026-10-24 10:00", 9, 0, TIME_AM, 0, "2026-10-25 09:00"},
        FirstFiring{kCentralEurope, "2026-10-25 01:00", 9, 0, TIME_AM, 0, "2026-10-25 09:00"},
        FirstFiring{kEasternUs, "2026-03-07 23:30", 11, 0, TIME_PM, 0, "2026-03-08 23:00"},
        FirstFiring{kEasternUs, "2026-10-31 18:00", 5, 15, TIME_PM, 0, "2026-11-01 17:15"}));

TEST_F(TimeTriggerTest, EqualTimesFireTheHigherSlotFirstAndALateRepeatAdvancesOneIntervalPerFiring) {
  ZoneScope zone(kCentralEurope);
  now = DateInZone(kCentralEurope, "2026-01-15 12:00");
  Put(2, AtTime(0, 0, -1, 60));
  Put(7, AtTime(0, 0, -1, 60));
  triggers.ScheduleTimeTrigger(triggers.MakeTimeTrigger(2));
  triggers.ScheduleTimeTrigger(triggers.MakeTimeTrigger(7));
  ASSERT_EQ(triggers.Entries().size(), 2u);
  EXPECT_EQ(triggers.Entries().front()->slot, 7);
  now += 200;  // three intervals late
  triggers.CheckTimeTriggers();
  EXPECT_EQ(triggers.Entries().front()->slot, 2);
  EXPECT_EQ(triggers.Entries().back()->nextTime, now - 200 + 120);  // one interval on, still due
  const std::vector<std::string> lines = log.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("It is time to run Behavior 8") != std::string::npos;
  }));
  EXPECT_EQ(triggers.Entries().size(), 2u);
  triggers.ClearTimeTriggers();
  EXPECT_FALSE(triggers.Scheduled());
}

TEST_F(TimeTriggerTest, ATimeOnlyBehaviourIsDisarmedAfterItsOnlyFiringAndTheRunCompletes) {
  ZoneScope zone(kCentralEurope);
  now = DateInZone(kCentralEurope, "2026-01-15 10:00");
  Put(3, AtTime(12, 30, TIME_PM, 0));
  engine.OnRun();
  ASSERT_EQ(engine.RunState(), kRunRunning);
  ASSERT_TRUE(triggers.Scheduled());
  triggers.CheckTimeTriggers();  // not due yet
  EXPECT_TRUE(triggers.Scheduled());
  now = DateInZone(kCentralEurope, "2026-01-15 12:30");
  triggers.CheckTimeTriggers();
  EXPECT_FALSE(triggers.Scheduled());
  EXPECT_FALSE(engine.IsArmed(3));
  ASSERT_EQ(motion.started, std::vector<int>{3});
  motion.Finish(1);
  engine.UpdateBehaviorSequence();
  EXPECT_EQ(engine.RunState(), kRunStopped);
  EXPECT_EQ(prompts.Texts().back(), kBehaviorsCompletedText);
}

}  // namespace
}  // namespace orvo::behaviors::testing
