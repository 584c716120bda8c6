// The control thread over the robot core on the motor-board simulator, with a stepped timer:
// the deadline grid, the period's floor, missed deadlines skipped, reports only while wanted,
// and the end (the debug window first, then the steps, then the motors, exactly once).

#include "app/control/control_thread.h"

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/control/tests/motor_commands.h"
#include "app/control/tests/stepped_control_timer.h"
#include "robot/robot.h"
#include "robot/tests/robot_rig.h"

namespace orvo::app {
namespace {

using namespace std::chrono_literals;
using robot::ControlSchedule;
using robot::testing::RigOptions;
using robot::testing::RobotRig;
using testing::MotorsOffCount;
using testing::SteppedControlTimer;
using Clock = robot::ControlTimer::Clock;

// Records what the thread asks of its window.
class JournalWindow final : public ControlThreadWindow {
 public:
  JournalWindow(std::vector<std::string>& journal, bool wantsReports)
      : m_journal(journal), m_wantsReports(wantsReports) {}
  void Create(CControlThread& thread) override {
    m_journal.push_back(thread.IsRunning() ? "window.Create (running)" : "window.Create");
    thread.SetReportWanted(m_wantsReports);
  }
  void Destroy() override { m_journal.push_back("window.Destroy"); }

 private:
  std::vector<std::string>& m_journal;
  const bool m_wantsReports;
};

class ControlThreadTest : public ::testing::Test {
 protected:
  explicit ControlThreadTest(std::string config = {}) : m_rig(RigOptions{std::move(config)}) {}

  void SetUp() override { ASSERT_TRUE(m_rig.Ready()); }

  ControlThreadOptions Options(ControlThreadWindow* window = nullptr) {
    return ControlThreadOptions{m_rig.ConfigPath(), &m_timer, window};
  }

  // Lets the thread run one more step (woken `late`) and waits until it sleeps again.
  void RunStep(Clock::duration late = {}) {
    const std::size_t sleeps = m_timer.Deadlines().size();
    m_timer.Release(late);
    ASSERT_TRUE(m_timer.AwaitSleeps(sleeps + 1));
  }

  // The deadlines after the first, as offsets from it.
  std::vector<Clock::duration> Offsets() const {
    std::vector<Clock::duration> offsets;
    const std::vector<Clock::time_point> deadlines = m_timer.Deadlines();
    for (std::size_t i = 1; i < deadlines.size(); ++i) offsets.push_back(deadlines[i] - deadlines[0]);
    return offsets;
  }

  // The odometry reads of control steps in the simulator's log.
  long StepReads() { return testing::StepReads(m_rig.Bus().CommandLog()); }

  RobotRig m_rig;
  SteppedControlTimer m_timer;
};

TEST(ControlSchedule, LeavesOutEveryDeadlineThatPassedDuringAStep) {
  const Clock::time_point start{1h};
  struct Case {
    Clock::duration stepEnds;  // after the first deadline
    Clock::duration next;      // the next deadline, after the first
    std::uint64_t skipped;
  } cases[] = {
      {3ms, 10ms, 0},              // in time
      {10ms, 10ms, 0},             // at the next deadline: it is due, not missed
      {10ms + 1us, 20ms, 1},       // just after it
      {25ms, 30ms, 2},             // two passed
      {30ms, 30ms, 2},
      {1000ms + 1ns, 1010ms, 100},  // a long stall
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stepEnds.count()) + " ns");
    ControlSchedule schedule(10ms);
    schedule.Begin(start);
    EXPECT_EQ(schedule.Advance(start + c.stepEnds), c.skipped);
    EXPECT_EQ(schedule.Deadline() - start, c.next);
  }
}

TEST_F(ControlThreadTest, StepsRunAtOnceThenOnAnAbsoluteGridThatLateWakeUpsDoNotShift) {
  CControlThread thread(m_rig.Robot(), Options());
  EXPECT_FALSE(thread.IsRunning());
  thread.Start();
  ASSERT_TRUE(m_timer.AwaitSleeps(1));
  EXPECT_EQ(m_timer.Deadlines()[0], m_timer.Origin());  // the first step is due at once
  EXPECT_EQ(thread.Period(), 10ms);                      // config.txt has no interval
  RunStep();
  RunStep(300us);
  RunStep(4ms);
  RunStep();
  EXPECT_EQ(Offsets(), (std::vector<Clock::duration>{10ms, 20ms, 30ms, 40ms}));
  EXPECT_EQ(thread.Steps(), 4u);
  EXPECT_EQ(thread.Skipped(), 0u);
  thread.Start();  // once only
  EXPECT_EQ(thread.Steps(), 4u);
}

TEST_F(ControlThreadTest, StepsThatEndAfterLaterDeadlinesSkipThemInsteadOfRunningBackToBack) {
  CControlThread thread(m_rig.Robot(), Options());
  thread.Start();
  ASSERT_TRUE(m_timer.AwaitSleeps(1));
  RunStep();       // due at 0
  RunStep(25ms);   // due at 10, ran at 35: 20 and 30 passed
  RunStep();       // due at 40
  RunStep(10ms);   // due at 50, ran at 60: due again at once, nothing skipped
  RunStep();       // due at 60
  EXPECT_EQ(Offsets(), (std::vector<Clock::duration>{10ms, 40ms, 50ms, 60ms, 70ms}));
  EXPECT_EQ(thread.Skipped(), 2u);
  EXPECT_EQ(thread.Steps(), 5u);
}

struct PeriodCase {
  const char* name;
  std::string config;
  std::chrono::milliseconds period;
};

void PrintTo(const PeriodCase& c, std::ostream* out) { *out << c.name; }

class ControlThreadPeriodTest : public ControlThreadTest,
                                public ::testing::WithParamInterface<PeriodCase> {
 protected:
  ControlThreadPeriodTest() : ControlThreadTest(GetParam().config) {}
};

TEST_P(ControlThreadPeriodTest, PeriodIsTheIntervalInWholeMillisecondsAndAtLeastOne) {
  CControlThread thread(m_rig.Robot(), Options());
  thread.Start();
  ASSERT_TRUE(m_timer.AwaitSleeps(1));
  RunStep();
  RunStep();
  EXPECT_EQ(thread.Period(), GetParam().period);
  EXPECT_EQ(Offsets(), (std::vector<Clock::duration>{GetParam().period, 2 * GetParam().period}));
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, ControlThreadPeriodTest,
    ::testing::Values(PeriodCase{"Missing", "", 10ms},
                      PeriodCase{"Twenty", "[control]\ncontrol_interval=0.02\n", 20ms},
                      PeriodCase{"Truncated", "[control]\ncontrol_interval=0.0125\n", 12ms},
                      PeriodCase{"BelowOneMs", "[control]\ncontrol_interval=0.0005\n", 1ms},
                      // No interval at all is refused: the default's period.
                      PeriodCase{"ZeroTakesTheDefault", "[control]\ncontrol_interval=0\n", 10ms},
                      PeriodCase{"NegativeTakesTheDefault", "[control]\ncontrol_interval=-3\n", 10ms}),
    [](const ::testing::TestParamInfo<PeriodCase>& info) { return std::string(info.param.name); });

TEST_F(ControlThreadTest, StepsWriteTheirReportOnlyWhileTheWindowWantsIt) {
  std::vector<std::string> journal;
  JournalWindow window(journal, false);
  CControlThread thread(m_rig.Robot(), Options(&window));
  thread.Start();
  EXPECT_EQ(journal, (std::vector<std::string>{"window.Create (running)"}));
  ASSERT_TRUE(m_timer.AwaitSleeps(1));
  RunStep();
  RunStep();
  EXPECT_EQ(m_rig.Robot().GetControlReport().step, 0u);
  thread.SetReportWanted(true);
  RunStep();
  const robot::ControlReport report = m_rig.Robot().GetControlReport();
  EXPECT_EQ(report.step, 3u);
  EXPECT_EQ(report.text.rfind("** Odometry Inputs **\r\n", 0), 0u);
}

TEST_F(ControlThreadTest, EndDestroysTheWindowStopsTheStepsThenSwitchesTheMotorsOffOnce) {
  std::vector<std::string> journal;
  JournalWindow window(journal, true);
  {
    CControlThread thread(m_rig.Robot(), Options(&window));
    thread.Start();
    ASSERT_TRUE(m_timer.AwaitSleeps(1));
    RunStep();
    RunStep();
    m_rig.Bus().ClearCommandLog();
    thread.RequestQuitAndJoin();  // the thread sleeps: the stop cuts the sleep short
    EXPECT_TRUE(thread.HasEnded());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.Steps(), 2u);
    EXPECT_EQ(journal, (std::vector<std::string>{"window.Create (running)", "window.Destroy"}));
    // The motors went off, and no step ran after the stop.
    EXPECT_EQ(MotorsOffCount(m_rig.Bus().CommandLog(), 0), 1);
    EXPECT_EQ(MotorsOffCount(m_rig.Bus().CommandLog(), 1), 1);
    EXPECT_EQ(StepReads(), 0);
    const std::size_t commands = m_rig.Bus().CommandLog().size();
    thread.RequestQuitAndJoin();
    thread.Start();
    EXPECT_EQ(m_rig.Bus().CommandLog().size(), commands);
  }
  // Neither the second request, nor a start after the end, nor the object's end did more.
  EXPECT_EQ(MotorsOffCount(m_rig.Bus().CommandLog(), 0), 1);
  EXPECT_EQ(MotorsOffCount(m_rig.Bus().CommandLog(), 1), 1);
  EXPECT_EQ(journal.size(), 2u);
}

TEST_F(ControlThreadTest, MotorsAreSwitchedOffOnceWhenTheThreadNeverRan) {
  m_rig.Bus().ClearCommandLog();
  {
    // A PC that controls a remote robot never starts the thread; its boards were activated
    // all the same when the robot core was made.
    std::vector<std::string> journal;
    JournalWindow window(journal, true);
    CControlThread thread(m_rig.Robot(), Options(&window));
    EXPECT_FALSE(thread.HasEnded());
    EXPECT_TRUE(journal.empty());
  }
  EXPECT_EQ(MotorsOffCount(m_rig.Bus().CommandLog(), 0), 1);
  EXPECT_EQ(MotorsOffCount(m_rig.Bus().CommandLog(), 1), 1);
  EXPECT_EQ(StepReads(), 0);
  EXPECT_TRUE(m_timer.Deadlines().empty());
}

}  // namespace
}  // namespace orvo::app
