// Lost hardware: a motor board stops answering in the middle of a motion. The command ends with
// 14, re-activation is tried about once a second without holding the robot mutex, the readers
// are never held up by the serial line, and a board that answers again is taken back.
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "robot/drivers/zol_motor_driver.h"
#include "robot/tests/robot_rig.h"
#include "sim/wire_protocol.h"

namespace orvo::robot {
namespace {

using testing::RobotRig;

constexpr int kLeftBoard = 1;

std::vector<std::uint64_t> ActivationAttempts(sim::BoardBus& bus) {
  std::vector<std::uint64_t> times;
  for (const sim::LoggedCommand& entry : bus.CommandLog()) {
    if (entry.address == kLeftBoard && entry.opcode == sim::wire::kGetVersion) {
      times.push_back(entry.timeMs);
    }
  }
  return times;
}

class RobotHardwareLossTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_rig.Ready()); }

  void LoseLeftBoard() {
    m_rig.Bus().InjectFault({sim::FaultKind::BoardAbsent, kLeftBoard, std::nullopt, -1, 0});
  }

  RobotRig m_rig;
};

TEST_F(RobotHardwareLossTest, LossEndsTheCommandBacksOffAndRecovers) {
  CRobot& robot = m_rig.Robot();
  ASSERT_EQ(robot.Move(200), RS_SUCCESS);
  for (int i = 0; i < 100; ++i) m_rig.Step();
  double x = 0.0, y = 0.0, theta = 0.0;
  robot.GetPose(&x, &y, &theta);
  ASSERT_GT(x, 10.0);

  // ---- the loss: the odometry fails until the limit; the command ends with 14 --------------
  LoseLeftBoard();
  ASSERT_TRUE(m_rig.StepUntilCompletion(10));
  const auto completions = m_rig.Notices().Completions();
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].status, RS_NO_HARDWARE);
  EXPECT_FALSE(m_rig.Hardware().IsActive());
  // The pose stays where it was last read, not at the origin.
  double lostX = 0.0;
  robot.GetPose(&lostX, nullptr, nullptr);
  EXPECT_NEAR(lostX, x, 5.0);
  EXPECT_GT(lostX, 10.0);

  // ---- back-off: activation is tried about once a second, however often the step runs -------
  m_rig.Bus().ClearCommandLog();
  const std::uint64_t start = m_rig.Clock().NowMs();
  while (m_rig.Clock().NowMs() - start < 5000) {
    m_rig.Step();
    EXPECT_FALSE(m_rig.LastStepResult());
  }
  const auto attempts = ActivationAttempts(m_rig.Bus());
  ASSERT_GE(attempts.size(), 3u);
  EXPECT_LE(attempts.size(), 6u);
  for (std::size_t i = 1; i < attempts.size(); ++i) {
    EXPECT_GE(attempts[i] - attempts[i - 1], 1000u);
    EXPECT_LE(attempts[i] - attempts[i - 1], 1100u);
  }
  // A command while the hardware is lost is accepted and ends with 14 at the next step.
  ASSERT_EQ(robot.Rotate(10), RS_SUCCESS);
  m_rig.Step();
  ASSERT_EQ(m_rig.Notices().CompletionCount(), 2u);
  EXPECT_EQ(m_rig.Notices().Completions()[1].status, RS_NO_HARDWARE);

  // ---- recovery: the odometry restarts at the origin and the robot moves again --------------
  m_rig.Bus().ClearFaults();
  int steps = 0;
  do {
    m_rig.Step();
  } while (!m_rig.LastStepResult() && ++steps < 200);
  ASSERT_TRUE(m_rig.Hardware().IsActive());
  robot.GetPose(&x, &y, &theta);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  ASSERT_EQ(robot.Move(20), RS_SUCCESS);
  ASSERT_TRUE(m_rig.StepUntilCompletion(500));
  EXPECT_EQ(m_rig.Notices().Completions().back().status, RS_SUCCESS);
  robot.GetPose(&x, nullptr, nullptr);
  EXPECT_NEAR(x, 20.0, 3.5);
}

TEST_F(RobotHardwareLossTest, ThePowersSurviveALossAndRecovery) {
  CRobot& robot = m_rig.Robot();
  ASSERT_TRUE(robot.SetMovingPower(50.0));
  ASSERT_EQ(robot.Move(100), RS_SUCCESS);
  for (int i = 0; i < 20; ++i) m_rig.Step();
  LoseLeftBoard();
  ASSERT_TRUE(m_rig.StepUntilCompletion(10));
  m_rig.Bus().ClearFaults();
  int steps = 0;
  do {
    m_rig.Step();
  } while (!m_rig.LastStepResult() && ++steps < 300);
  ASSERT_TRUE(m_rig.Hardware().IsActive());
  m_rig.Bus().ClearCommandLog();
  ASSERT_EQ(robot.Move(20), RS_SUCCESS);
  for (int i = 0; i < 20; ++i) m_rig.Step();
  // The boards drive at the core's 50 % (235 per percent), not at a new driver's default. A
  // watchdog's pass may still put a stopped wheel at the stopped power (0 %, raised to the
  // boards' minimum) at any time in the meantime: that command is not a drive command.
  int powerCommands = 0;
  for (const sim::LoggedCommand& entry : m_rig.Bus().CommandLog()) {
    if (entry.opcode != sim::wire::kSetMotorCommand || entry.data.empty()) continue;
    if (entry.data[0] == 0 || entry.data[0] == drivers::ZolMotorDriver::kMinimumPower) continue;
    powerCommands += 1;
    EXPECT_EQ(entry.data[0], 50 * 235) << "board " << entry.address;
  }
  EXPECT_GT(powerCommands, 0);
  EXPECT_EQ(robot.GetMovingPower(), 50.0);
}

TEST_F(RobotHardwareLossTest, BoardCallsFailAtOnceWhileTheStepActivates) {
  ASSERT_EQ(m_rig.Robot().Move(100), RS_SUCCESS);
  for (int i = 0; i < 20; ++i) m_rig.Step();
  LoseLeftBoard();
  ASSERT_TRUE(m_rig.StepUntilCompletion(10));
  m_rig.Clock().AdvanceMs(2000);  // the next step tries to activate
  m_rig.Bus().ClearCommandLog();
  std::atomic<bool> stepping{true};
  std::thread control([&] {
    m_rig.Step(0);
    stepping = false;
  });
  while (m_rig.Bus().CommandLog().empty()) std::this_thread::yield();
  int answeredDuringTheStep = 0;
  while (stepping.load()) {
    std::uint16_t bits = 0;
    const bool power = m_rig.Robot().SetStoppedPower(5.0);
    const bool inputs = m_rig.Robot().ReadDigitalInputs(&bits);
    if (!stepping.load()) break;
    EXPECT_FALSE(power);
    EXPECT_FALSE(inputs);
    answeredDuringTheStep += 1;
  }
  control.join();
  EXPECT_GT(answeredDuringTheStep, 0);
  EXPECT_EQ(m_rig.Robot().GetStoppedPower(), 0.0);
}

TEST_F(RobotHardwareLossTest, ReadersAreNotHeldUpByTheSerialLine) {
  ASSERT_EQ(m_rig.Robot().Move(100), RS_SUCCESS);
  for (int i = 0; i < 20; ++i) m_rig.Step();
  LoseLeftBoard();
  m_rig.Bus().ClearCommandLog();

  // A control step that waits for a board that does not answer (the robot mutex held), while
  // this thread reads: every read returns while that step is still waiting.
  std::atomic<bool> stepping{true};
  std::thread control([&] {
    m_rig.Step();
    stepping = false;
  });
  while (m_rig.Bus().CommandLog().empty()) std::this_thread::yield();
  int readsDuringTheStep = 0;
  while (stepping.load()) {
    double x = 0.0;
    double level = 0.0;
    bool charging = false;
    m_rig.Robot().GetPose(&x, nullptr, nullptr);
    const RobotState state = m_rig.Robot().GetState();
    m_rig.Robot().GetBattery(&level, &charging);
    m_rig.Robot().IsAvoidingObstacle();
    if (stepping.load()) readsDuringTheStep += 1;
    EXPECT_GT(state.x, 0.0);
  }
  control.join();
  EXPECT_GT(readsDuringTheStep, 0);
}

TEST_F(RobotHardwareLossTest, AFailedReadingKeepsThePreviousPose) {
  ASSERT_EQ(m_rig.Robot().Move(100), RS_SUCCESS);
  RobotState before;
  for (int i = 0; i < 60; ++i) before = m_rig.Step();
  ASSERT_GT(before.x, 5.0);
  // One right-wheel reading lost: the step keeps the last pose, velocities and status.
  m_rig.Bus().InjectFault({sim::FaultKind::NoReply, 0, sim::wire::kGetCommandedPosition, 1, 0});
  const RobotState failed = m_rig.Step();
  EXPECT_EQ(failed.x, before.x);
  EXPECT_EQ(failed.y, before.y);
  EXPECT_EQ(failed.curVelL, before.curVelL);
  EXPECT_EQ(failed.linearVelocity, before.linearVelocity);
  EXPECT_EQ(failed.wheelBase, before.wheelBase);
  EXPECT_EQ(failed.status, RS_EXECUTING);
  EXPECT_EQ(m_rig.Robot().GetState().x, before.x);
  // Below the limit the failure only counts: the motion goes on to its end.
  ASSERT_TRUE(m_rig.StepUntilCompletion(1000));
  EXPECT_EQ(m_rig.Notices().Completions()[0].status, RS_SUCCESS);
  EXPECT_TRUE(m_rig.Hardware().IsActive());
}

}  // namespace
}  // namespace orvo::robot
