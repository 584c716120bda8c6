// Threads against each other on the hardware layer and the motor-board driver, against the
// simulator. These tests also run under ThreadSanitizer (scripts/test-tsan); under the address
// sanitizer they catch a driver or transport record used after it was freed.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "robot/config_file.h"
#include "robot/drivers/serial_network.h"
#include "robot/drivers/tests/simulated_boards.h"
#include "robot/drivers/zol_motor_driver.h"
#include "robot/robot_hardware.h"

namespace orvo::robot {
namespace {

using drivers::testing::SimulatedBoards;
using drivers::motor_result::kOk;

// A watchdog timer that never waits: the watchdog passes as fast as the line allows.
class BusyPassTimer final : public drivers::PassTimer {
 public:
  bool Wait(std::chrono::milliseconds) override {
    std::this_thread::yield();
    return !m_stopped.load();
  }
  void Stop() override { m_stopped = true; }
  void Restart() override { m_stopped = false; }

 private:
  std::atomic<bool> m_stopped{false};
};

// Runs `body` on its own thread until Stop; counts the rounds.
class Worker {
 public:
  template <typename Body>
  explicit Worker(Body body)
      : m_thread([this, body] {
          while (!m_stop.load()) {
            body();
            m_rounds.fetch_add(1);
          }
        }) {}
  ~Worker() { Stop(); }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  std::uint64_t Rounds() const { return m_rounds.load(); }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<std::uint64_t> m_rounds{0};
  std::thread m_thread;
};

TEST(HardwareConcurrency, DeactivationWhileOtherThreadsUseTheHardware) {
  SimulatedBoards boards;
  ASSERT_TRUE(boards.Started());
  HardwareServices services;
  services.clock = &boards.Clock();
  services.pause = [&boards](std::chrono::milliseconds wait) {
    boards.Clock().AdvanceMs(static_cast<std::uint64_t>(wait.count()));
  };
  services.configFile = boards.WriteConfig("[hardware]\nlog_move=1\n");
  RobotHardware hardware(services);
  ASSERT_TRUE(hardware.IsActive());

  std::atomic<std::uint64_t> inputsRead{0};
  {
    // The GUI thread reads the inputs, a camera thread the pose, the control thread drives
    // (its stops leave the watchdogs work to do) while the hardware goes off and on.
    Worker gui([&] {
      std::uint16_t bits = 0;
      std::uint16_t value = 0;
      double volts = 0.0;
      if (hardware.ReadDigitalInputs(&bits)) inputsRead.fetch_add(1);
      hardware.ReadAnalogInput(1, 2, &value);
      hardware.GetBatteryVoltage(&volts);
      hardware.WriteDigitalOutputs(bits);
    });
    Worker camera([&] {
      RobotState state;
      hardware.ReadOdometry(&state);
    });
    double velocity = 0.0;
    Worker control([&] {
      velocity = velocity == 0.0 ? 10.0 : 0.0;
      hardware.SetWheels(velocity, 70.0, -velocity, 70.0);
      hardware.SetMovingPower(60.0);
      boards.Clock().AdvanceMs(10);
    });
    for (int round = 0; round < 5; ++round) {
      while (gui.Rounds() < 10 * static_cast<std::uint64_t>(round + 1)) std::this_thread::yield();
      EXPECT_TRUE(hardware.Deactivate());
      EXPECT_FALSE(hardware.IsActive());
      EXPECT_TRUE(hardware.Activate());
    }
  }
  EXPECT_GT(inputsRead.load(), 0u);
  EXPECT_TRUE(hardware.Deactivate());
  ConfigFile::DeleteAll();
}

TEST(HardwareConcurrency, WatchdogNeverSendsThroughAReleasedAxis) {
  SimulatedBoards boards;
  ASSERT_TRUE(boards.Started());
  drivers::SerialNetwork network(250000);
  ASSERT_FALSE(network.Open());
  drivers::ZolMotorDriver driver(&network, 0, 1711.0, std::make_unique<BusyPassTimer>());
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(driver.Activate(), kOk);
    // Stopped but still moving (the boards' clock then stands): every pass asks for the
    // velocity.
    ASSERT_EQ(driver.SetVelocity(10.0, 70.0), kOk);
    ASSERT_EQ(driver.Update(), kOk);
    boards.Clock().AdvanceMs(100);
    ASSERT_EQ(driver.SetVelocity(0.0, 70.0), kOk);
    ASSERT_EQ(driver.Update(), kOk);
    const std::uint64_t replies = boards.Simulator().RepliesSent();
    ASSERT_TRUE(boards.Simulator().WaitForReplies(replies + 20, std::chrono::seconds(20)));
    EXPECT_EQ(driver.Deactivate(), kOk);
    // The deactivation's commands come last: the watchdog had ended before them.
    const std::vector<std::string> commands = boards.Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
              (std::vector<std::string>{"0:SetVelocity", "0:SetMotorCommand", "0:Update"}));
    boards.Bus().ClearCommandLog();
  }
}

}  // namespace
}  // namespace orvo::robot
