// The robot core between threads: a commanding thread that issues commands under its own lock,
// whose callbacks take that same lock, against the control thread that completes them, with a
// reader on a third thread. Also run under ThreadSanitizer (scripts/test-tsan): no data race,
// no lock-order inversion, no deadlock.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/event.h"
#include "robot/config_file.h"
#include "robot/control_loop.h"
#include "robot/tests/robot_rig.h"

namespace orvo::robot {
namespace {

using testing::RobotRig;
using namespace std::chrono_literals;

// What the commanding side knows, under its own lock: the commands it issued and the final
// notices that came back for them.
struct Commander {
  std::mutex lock;
  std::condition_variable changed;
  std::set<CommandSequence> accepted;
  std::map<CommandSequence, std::vector<RobotStatus>> finals;
  int strayProgress = 0;

  static void OnCompletion(RobotState* state, CommandSequence sequence, void* context) {
    auto* self = static_cast<Commander*>(context);
    std::lock_guard guard(self->lock);
    self->finals[sequence].push_back(state->status);
    self->changed.notify_all();
  }
  static void OnProgress(RobotState* state, CommandSequence sequence, void* context) {
    auto* self = static_cast<Commander*>(context);
    std::lock_guard guard(self->lock);
    if (state->status >= RS_SUCCESS || self->accepted.count(sequence) == 0) {
      self->strayProgress += 1;
    }
  }
  bool AllEnded() const {
    for (CommandSequence sequence : accepted) {
      if (finals.count(sequence) == 0) return false;
    }
    return true;
  }
};

// Runs `body` on its own thread until stopped.
class Worker {
 public:
  template <typename Body>
  explicit Worker(Body body)
      : m_thread([this, body] {
          while (!m_stop.load()) body();
        }) {}
  ~Worker() { Stop(); }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

TEST(RobotConcurrency, CommandsUnderTheCallersLockAgainstTheControlThread) {
  RobotRig rig;
  ASSERT_TRUE(rig.Ready());
  CRobot& robot = rig.Robot();
  Commander commander;
  robot.SetCompletionCallback(&Commander::OnCompletion, &commander);
  robot.SetProgressCallback(&Commander::OnProgress, &commander);

  std::atomic<int> steps{0};
  Worker control([&] {
    std::string report;
    rig.Step(RobotRig::kStepMs, steps.fetch_add(1) % 8 == 0 ? &report : nullptr);
  });
  int reads = 0;
  Worker reader([&] {
    double x = 0.0, level = 0.0;
    bool charging = false;
    robot.GetPose(&x, nullptr, nullptr);
    robot.GetState();
    robot.GetBattery(&level, &charging);
    robot.IsAvoidingObstacle();
    robot.GetControlReport();
    if (++reads % 100 == 0) robot.RequestParameter("rotate", "turnFactor", "0.8");
    std::this_thread::yield();
  });

  constexpr int kCommands = 240;
  int refused = 0;
  for (int i = 0; i < kCommands; ++i) {
    std::unique_lock guard(commander.lock);
    CommandSequence sequence = 0;
    const CommandOptions options{nullptr, &sequence};
    const double sign = i % 2 == 0 ? 1.0 : -1.0;
    RobotStatus status = RS_IDLE;
    switch (i % 6) {
      case 0: status = robot.Rotate(sign * 4.0, options); break;
      case 1: status = robot.Move(sign * 4.0, options); break;
      case 2: status = robot.MoveVW(0.0, 0.0, options); break;
      case 3: status = robot.GotoXY(4.0, sign * 2.0, 0.0, 0.0, options); break;
      case 4: status = robot.GotoObject("cup", 20.0, 5.0, 0.0, 10.0, options); break;
      case 5: status = robot.Rotate(NAN, options); break;
    }
    if (status == RS_SUCCESS) {
      ASSERT_NE(sequence, 0u);
      commander.accepted.insert(sequence);
    } else {
      EXPECT_EQ(sequence, 0u);
      refused += 1;
    }
    // Every third command is waited for; the others are preempted by the next one. The wait
    // releases the lock, which the control thread's callbacks take.
    if (i % 3 == 0 && status == RS_SUCCESS) {
      ASSERT_TRUE(commander.changed.wait_for(
          guard, 60s, [&] { return commander.finals.count(sequence) != 0; }));
    }
  }
  {
    std::unique_lock guard(commander.lock);
    ASSERT_TRUE(commander.changed.wait_for(guard, 60s, [&] { return commander.AllEnded(); }));
  }
  control.Stop();
  reader.Stop();

  EXPECT_EQ(refused, kCommands / 6);
  std::lock_guard guard(commander.lock);
  EXPECT_EQ(commander.strayProgress, 0);
  int preempted = 0;
  for (const auto& [sequence, statuses] : commander.finals) {
    EXPECT_EQ(commander.accepted.count(sequence), 1u) << sequence;
    ASSERT_EQ(statuses.size(), 1u) << "command " << sequence;
    // A goto_object that nothing preempts fails: its object is never seen.
    EXPECT_TRUE(statuses[0] == RS_SUCCESS || statuses[0] == RS_PREEMPTED ||
                statuses[0] == RS_FAILED)
        << statuses[0];
    preempted += statuses[0] == RS_PREEMPTED ? 1 : 0;
  }
  EXPECT_EQ(commander.finals.size(), commander.accepted.size());
  EXPECT_GT(preempted, 0);
}

TEST(RobotConcurrency, ControlLoopRunsTheStepOnItsOwnThread) {
  RobotRig rig;
  ASSERT_TRUE(rig.Ready());
  platform::Event done(platform::Event::Mode::Auto);
  std::atomic<RobotStatus> last{RS_IDLE};
  struct Context {
    platform::Event* done;
    std::atomic<RobotStatus>* last;
  } context{&done, &last};
  rig.Robot().SetCompletionCallback(
      [](RobotState* state, CommandSequence, void* raw) {
        auto* c = static_cast<Context*>(raw);
        c->last->store(state->status);
        c->done->Set();
      },
      &context);

  ControlLoop loop(rig.Robot(), 0.002);
  EXPECT_EQ(loop.Period(), 2ms);
  loop.SetReportWanted(true);
  ASSERT_TRUE(loop.Start());
  EXPECT_FALSE(loop.Start());
  for (int i = 0; i < 5; ++i) {
    // Standing still, MoveVW(0, 0) ends in the first step that runs it.
    ASSERT_EQ(rig.Robot().MoveVW(0.0, 0.0), RS_SUCCESS);
    ASSERT_TRUE(done.WaitFor(30s));
    EXPECT_EQ(last.load(), RS_SUCCESS);
  }
  loop.Stop();
  EXPECT_GT(loop.Steps(), 0u);
  const ControlReport report = rig.Robot().GetControlReport();
  EXPECT_GT(report.step, 0u);
  EXPECT_EQ(report.text.rfind("** Odometry Inputs **", 0), 0u);
}

TEST(RobotConcurrency, ControlLoopPeriod) {
  RobotRig rig({"[control]\ncontrol_interval=0.0005\n", false});
  ASSERT_TRUE(rig.Ready());
  EXPECT_EQ(ControlLoop(rig.Robot(), ControlLoop::ConfiguredInterval(rig.ConfigPath())).Period(),
            1ms);  // below a millisecond: the shortest period
  EXPECT_EQ(ControlLoop(rig.Robot(), ControlLoop::ConfiguredInterval("/nonexistent/config.txt"))
                .Period(),
            10ms);
}

}  // namespace
}  // namespace orvo::robot
