// The motor-board driver against the simulator on a pseudo-terminal, its boards on a virtual
// clock and its watchdog stepped by hand.
#include "robot/drivers/zol_motor_driver.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "robot/drivers/motion_errors.h"
#include "robot/drivers/serial_network.h"
#include "robot/drivers/serial_port.h"
#include "robot/drivers/tests/simulated_boards.h"
#include "robot/drivers/tests/stepped_pass_timer.h"
#include "robot/drivers/transport_errors.h"
#include "robot/hardware_log.h"
#include "sim/wire_protocol.h"

namespace orvo::drivers {
namespace {

using Names = std::vector<std::string>;
using Words = std::vector<std::uint16_t>;
namespace wire = sim::wire;
using testing::AccelerationRegister;
using testing::SimulatedBoards;
using testing::Split;
using testing::VelocityRegister;
using testing::SteppedPassTimer;

constexpr double kFactor = 1711.0;  // [counts/cm]

// The order of the members is the order of the set-up: m_boards publishes the port, then the
// initialiser of m_open opens it through m_network. Open returns true for a failure, so m_open is
// true on success. A driver is a local of its test and so is destroyed before these members, which
// it uses.
class ZolMotorDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_boards.Started());
    robot::HwLogEnable(true);
  }

  // A driver for the board with its watchdog timer kept for the test.
  std::unique_ptr<ZolMotorDriver> MakeDriver(int address, double factor = kFactor) {
    // The driver owns the timer; m_timer is a plain pointer to the timer of the driver made last
    // and dangles once that driver is gone.
    auto timer = std::make_unique<SteppedPassTimer>();
    m_timer = timer.get();
    return std::make_unique<ZolMotorDriver>(&m_network, address, factor, std::move(timer));
  }

  std::unique_ptr<ZolMotorDriver> ActiveDriver(int address, double factor = kFactor) {
    auto driver = MakeDriver(address, factor);
    EXPECT_EQ(driver->Activate(), motor_result::kOk);
    EXPECT_TRUE(m_timer->AwaitWaits(1));  // the watchdog's first pass is over
    m_boards.Bus().ClearCommandLog();
    return driver;
  }

  // Copying and clearing are two separate calls, and a command logged between them would be lost.
  // Take the log while the watchdog is parked in its wait.
  std::vector<sim::LoggedCommand> TakeLog() {
    auto log = m_boards.Bus().CommandLog();
    m_boards.Bus().ClearCommandLog();
    return log;
  }

  sim::AxisState Axis(int address) { return m_boards.Bus().Axis(address).value(); }

  SimulatedBoards m_boards;
  SerialNetwork m_network{250000};
  bool m_open = !m_network.Open();
  SteppedPassTimer* m_timer = nullptr;
};

// ---- activation ----------------------------------------------------------------------------

TEST_F(ZolMotorDriverTest, ActivationSequencePrintsVersionAndConnection) {
  ASSERT_TRUE(m_open);
  // The six numbers are printed in order: 2, 3, 1, 0 as MC2310 and 4, 1 as Version 4.1.
  m_boards.Bus().SetVersion(1, {2, 3, 1, 0, 4, 1});
  auto driver = MakeDriver(1);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(driver->Activate(), motor_result::kOk);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "MC2310 Version 4.1\n\nMotor 1 connected.\n");
  EXPECT_TRUE(driver->IsActive());
  EXPECT_EQ(m_boards.Commands(), (Names{"1:GetVersion", "1:Reset", "1:GetHostIOError",
                                        "1:SetLimitSwitchMode", "1:SetMotorCommand",
                                        "1:GetSignalStatus"}));
  const auto log = TakeLog();
  EXPECT_EQ(log[3].data, Words{0});  // limit switches off
  EXPECT_EQ(log[4].data, Words{0});  // the stopped power
  // The watchdog has made its first pass and waits 200 ms: nothing to lower, nothing sent.
  ASSERT_TRUE(m_timer->AwaitWaits(1));
  EXPECT_EQ(m_timer->LastPeriod(), std::chrono::milliseconds(200));
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ZolMotorDriverTest, LoopbackCheckByBoardAndSignalStatus) {
  ASSERT_TRUE(m_open);
  struct Case {
    int address;
    std::uint16_t signalStatus;
    bool loopbackCheck;
    int result;
    const char* printed;  // after the version lines
  };
  // With the check on, board 0 passes with 0x0420 and fails with 0x0460, and board 1 the other way
  // round, so bit 0x0040 tells them apart. With the check off even 0x0000 passes, and no
  // connection line is printed.
  const Case cases[] = {
      {0, 0x0420, true, motor_result::kOk, "Motor 0 connected.\n"},
      {0, 0x0460, true, motor_result::kFailed, "Error: Motor 0 not connected!\n"},
      {1, 0x0460, true, motor_result::kOk, "Motor 1 connected.\n"},
      {1, 0x0420, true, motor_result::kFailed, "Error: Motor 1 not connected!\n"},
      {1, 0x0000, false, motor_result::kOk, ""},
      {0, 0x0000, false, motor_result::kOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "board " << c.address << " status " << c.signalStatus);
    m_boards.Bus().SetSignalStatus(c.address, c.signalStatus);
    auto driver = MakeDriver(c.address);
    driver->SetLoopbackCheck(c.loopbackCheck);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(driver->Activate(), c.result);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string("MC1210 Version 2.5\n\n") + c.printed);
    EXPECT_EQ(driver->IsActive(), c.result == motor_result::kOk);
    const Names sent = m_boards.Commands(c.address);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::to_string(c.address) + ":GetSignalStatus"),
              c.loopbackCheck ? 1 : 0);
    TakeLog();
    // A failed activation leaves no axis behind: the driver sends nothing more.
    double volts = 0.0;
    EXPECT_EQ(driver->GetBatteryVoltage(&volts) == motor_result::kOk,
              c.result == motor_result::kOk);
    // After a failed activation Deactivate has no axis to stop, so the log must stay empty; after
    // a good one its stop commands are dropped by the TakeLog below.
    driver->Deactivate();
    if (c.result != motor_result::kOk) {
      EXPECT_TRUE(TakeLog().empty());
      EXPECT_EQ(driver->LastError(), motion_error::kNoTransport);
    }
    TakeLog();
    m_boards.Bus().SetSignalStatus(c.address, c.address == 0 ? 0x0420 : 0x0460);
  }
}

TEST(ZolMotorDriver, BoardsWithoutLoopbackWiringAreNotChecked) {
  // Board 2 needs its own simulator, as the fixture's bus has boards 0 and 1. Locals are destroyed
  // in reverse, so the driver goes before the network and the boards it talks to.
  SimulatedBoards boards({2});
  ASSERT_TRUE(boards.Started());
  SerialNetwork network(250000);
  ASSERT_FALSE(network.Open());
  ZolMotorDriver driver(&network, 2, kFactor, std::make_unique<SteppedPassTimer>());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(driver.Activate(), motor_result::kOk);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "MC1210 Version 2.5\n\n");
  // GetSignalStatus would come after SetMotorCommand, so SetMotorCommand as the last entry shows
  // that no status was asked for, though the check was not switched off here.
  EXPECT_EQ(boards.Commands().back(), "2:SetMotorCommand");
}

TEST_F(ZolMotorDriverTest, ActivationFailures) {
  ASSERT_TRUE(m_open);
  {
    SCOPED_TRACE("absent board");
    // This fault, with a count of -1, is lifted by ClearFaults below, as the next block needs
    // board 0 to answer again.
    m_boards.Bus().InjectFault({sim::FaultKind::BoardAbsent, 0, std::nullopt, -1, 0});
    auto driver = MakeDriver(0);
    EXPECT_EQ(driver->Activate(), motor_result::kFailed);
    EXPECT_EQ(driver->LastError(), transport_error::kReplyLength);
    // One GetVersion and nothing after it: a missing reply is not resent, and activation ends at
    // the failing step.
    EXPECT_EQ(m_boards.Commands(), Names{"0:GetVersion"});
    m_boards.Bus().ClearFaults();
    TakeLog();
  }
  {
    SCOPED_TRACE("refused reset");
    // GetVersion still succeeds; the refusal of Reset ends the sequence, so the limit switch mode
    // and the motor command are not sent.
    m_boards.Bus().InjectFault({sim::FaultKind::ErrorStatus, 0, wire::kReset, 1, 0});
    auto driver = MakeDriver(0);
    EXPECT_EQ(driver->Activate(), motor_result::kFailed);
    EXPECT_EQ(driver->LastError(), transport_error::kProcessorStatus);
    EXPECT_EQ(m_boards.Commands(), (Names{"0:GetVersion", "0:Reset"}));
    TakeLog();
  }
  {
    SCOPED_TRACE("invalid position factor");
    // A factor of 0 cannot turn counts into centimetres; it is refused before anything is sent.
    auto driver = MakeDriver(0, 0.0);
    EXPECT_EQ(driver->Activate(), motor_result::kFailed);
    EXPECT_TRUE(TakeLog().empty());
  }
  {
    SCOPED_TRACE("no port");
    // This block comes last because the port stays closed afterwards.
    ASSERT_FALSE(m_network.Close());
    auto driver = MakeDriver(0);
    EXPECT_EQ(driver->Activate(), motor_result::kFailed);
    EXPECT_EQ(driver->LastError(), transport_error::kPortSetup);
  }
}

TEST_F(ZolMotorDriverTest, DeactivationJoinsTheWatchdogThenStopsTheWheel) {
  ASSERT_TRUE(m_open);
  auto driver = ActiveDriver(0);
  ASSERT_EQ(driver->SetVelocity(20.0, 70.0), motor_result::kOk);
  ASSERT_EQ(driver->Update(), motor_result::kOk);
  ASSERT_TRUE(m_timer->AwaitWaits(1));
  TakeLog();

  // With the watchdog joined first, none of its passes can send between the stop commands. The
  // closing Update makes the buffered zero velocity take hold.
  EXPECT_EQ(driver->Deactivate(), motor_result::kOk);
  EXPECT_FALSE(driver->IsActive());
  EXPECT_EQ(m_boards.Commands(), (Names{"0:SetVelocity", "0:SetMotorCommand", "0:Update"}));
  const auto log = TakeLog();
  EXPECT_EQ(log[0].data, (Words{0, 0}));
  EXPECT_EQ(log[1].data, Words{0});
  EXPECT_EQ(Axis(0).active.velocity, 0);
  EXPECT_EQ(Axis(0).active.motorCommand, 0);

  // The watchdog is gone and the axis released: nothing reaches the board any more.
  const std::uint64_t waits = m_timer->Waits();
  m_timer->Release();
  double position = 0.0;
  double velocity = 0.0;
  std::uint8_t flag = 0;
  EXPECT_EQ(driver->ReadOdometry(nullptr, &position, &velocity, &flag), motor_result::kFailed);
  EXPECT_EQ(driver->SetVelocity(10.0, 70.0), motor_result::kFailed);
  EXPECT_EQ(driver->LastError(), motion_error::kNoTransport);
  EXPECT_EQ(m_timer->Waits(), waits);
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_EQ(driver->Deactivate(), motor_result::kOk);  // twice: nothing more
  EXPECT_TRUE(TakeLog().empty());

  // Activated again, the driver sends the whole profile again (the processor was reset).
  ASSERT_EQ(driver->Activate(), motor_result::kOk);
  TakeLog();
  // The same acceleration and moving power were sent before the deactivation; the driver must
  // forget what it sent, or it would leave them out here.
  ASSERT_EQ(driver->SetVelocity(10.0, 70.0), motor_result::kOk);
  EXPECT_EQ(m_boards.Commands(), (Names{"0:SetMotorCommand", "0:SetProfileMode",
                                        "0:SetAcceleration", "0:SetDeceleration",
                                        "0:SetVelocity"}));
}

TEST_F(ZolMotorDriverTest, DeactivationStopsTheWheelEvenWhenAStepFails) {
  ASSERT_TRUE(m_open);
  auto driver = ActiveDriver(0);
  ASSERT_EQ(driver->SetVelocity(20.0, 70.0), motor_result::kOk);
  ASSERT_EQ(driver->Update(), motor_result::kOk);
  TakeLog();
  // The fault refuses the zero velocity once. The motor command and the Update must go out all the
  // same, as motor command 0 takes the power off the wheel even with the old velocity in place;
  // the result is still kOk.
  m_boards.Bus().InjectFault({sim::FaultKind::ErrorStatus, 0, wire::kSetVelocity, 1, 0});
  EXPECT_EQ(driver->Deactivate(), motor_result::kOk);
  EXPECT_EQ(m_boards.Commands(), (Names{"0:SetVelocity", "0:SetMotorCommand", "0:Update"}));
  EXPECT_EQ(Axis(0).active.motorCommand, 0);
  EXPECT_FALSE(driver->IsActive());
}

// ---- velocity ------------------------------------------------------------------------------

TEST_F(ZolMotorDriverTest, VelocityCommandAndTheUnchangedResult) {
  ASSERT_TRUE(m_open);
  auto driver = ActiveDriver(1, -kFactor);
  // The first command after an activation sends the whole profile, as the driver has nothing sent
  // before to compare it with.
  ASSERT_EQ(driver->SetVelocity(20.0, 70.0), motor_result::kOk);
  EXPECT_EQ(m_boards.Commands(), (Names{"1:SetMotorCommand", "1:SetProfileMode",
                                        "1:SetAcceleration", "1:SetDeceleration",
                                        "1:SetVelocity"}));
  auto log = TakeLog();
  // The moving power in use when SetMovingPower was not called: 15000, where 23500 is 100 %.
  EXPECT_EQ(log[0].data, Words{15000});
  EXPECT_EQ(log[1].data, Words{1});
  EXPECT_EQ(log[2].data, Split(AccelerationRegister(70.0, kFactor)));
  EXPECT_EQ(log[3].data, Split(AccelerationRegister(70.0, kFactor)));
  // A forward velocity with a negative factor turns the motor backward in counts.
  EXPECT_EQ(log[4].data, Split(static_cast<std::uint32_t>(VelocityRegister(20.0, -kFactor))));
  EXPECT_LT(VelocityRegister(20.0, -kFactor), 0);
  // Buffered only: the wheel takes the profile at Update.
  EXPECT_EQ(Axis(1).active.velocity, 0);
  ASSERT_EQ(driver->Update(), motor_result::kOk);
  EXPECT_EQ(Axis(1).active.velocity, VelocityRegister(20.0, -kFactor));
  TakeLog();

  // The same command again: unchanged, nothing sent.
  EXPECT_EQ(driver->SetVelocity(20.0, 70.0), motor_result::kVelocityUnchanged);
  EXPECT_TRUE(TakeLog().empty());
  // A new acceleration alone goes out, but the velocity does not.
  EXPECT_EQ(driver->SetVelocity(20.0, 50.0), motor_result::kVelocityUnchanged);
  EXPECT_EQ(m_boards.Commands(), (Names{"1:SetAcceleration", "1:SetDeceleration"}));
  TakeLog();
  EXPECT_EQ(driver->SetVelocity(-5.0, 50.0), motor_result::kOk);
  EXPECT_EQ(m_boards.Commands(), Names{"1:SetVelocity"});
  TakeLog();

  // Values outside the processor's registers are refused before anything is sent.
  struct Refused {
    double velocity;
    double acceleration;
  };
  // The velocity register is signed 16.16 and holds less than 32768 counts a cycle; 1.0e6 cm/s x
  // 1711 x 0.00015 is 256650. The acceleration must be finite and not negative.
  for (const Refused& r : {Refused{NAN, 70.0}, Refused{20.0, INFINITY}, Refused{20.0, -1.0},
                           Refused{1.0e6, 70.0}}) {
    EXPECT_EQ(driver->SetVelocity(r.velocity, r.acceleration), motor_result::kBadArgument)
        << r.velocity << " " << r.acceleration;
  }
  EXPECT_EQ(driver->LastError(), motion_error::kBadArgument);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ZolMotorDriverTest, FailedCommandIsLoggedWithItsPlaceAndRetriedNextTime) {
  ASSERT_TRUE(m_open);
  auto driver = ActiveDriver(0);
  m_boards.Bus().InjectFault({sim::FaultKind::ErrorStatus, 0, wire::kSetVelocity, 1, 0});
  EXPECT_EQ(driver->SetVelocity(20.0, 70.0), motor_result::kFailed);
  EXPECT_EQ(driver->LastError(), transport_error::kProcessorStatus);
  const Names lines = m_boards.HardwareLogLines();
  ASSERT_FALSE(lines.empty());
  // "SetVelocity velocity: 20.00 (zol_motor_driver.cpp:<line>)"
  const std::string prefix = "SetVelocity velocity: 20.00 (zol_motor_driver.cpp:";
  const std::string& line = lines.back();
  ASSERT_EQ(line.substr(0, prefix.size()), prefix);
  ASSERT_EQ(line.back(), ')');
  // The line number changes with edits to the driver's source, so the test takes what stands
  // between the prefix and the closing bracket and asks for digits, not for a value.
  const std::string number = line.substr(prefix.size(), line.size() - prefix.size() - 1);
  EXPECT_FALSE(number.empty());
  EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << line;
  // The velocity was not taken: the same command is sent again, not reported unchanged.
  EXPECT_EQ(driver->SetVelocity(20.0, 70.0), motor_result::kOk);
}

TEST_F(ZolMotorDriverTest, StopAndOdometryReading) {
  ASSERT_TRUE(m_open);
  auto driver = ActiveDriver(0);
  ASSERT_EQ(driver->SetVelocity(20.0, 70.0), motor_result::kOk);
  ASSERT_EQ(driver->Update(), motor_result::kOk);
  // The ramp takes 336396 / 176, rounded up to 1912 cycles of 150 us, about 287 ms, so after 1000
  // ms the wheel runs at its full velocity.
  m_boards.Clock().AdvanceMs(1000);

  double spare = -1.0;
  double position = 0.0;
  double velocity = 0.0;
  std::uint8_t flag = 0;
  ASSERT_EQ(driver->ReadOdometry(&spare, &position, &velocity, &flag), motor_result::kOk);
  const sim::AxisState axis = Axis(0);
  EXPECT_DOUBLE_EQ(position, axis.commandedPosition / kFactor);
  // The register drops the fraction of 336396.288, so the velocity read back is about 0.00002
  // below 20; the exact comparison therefore starts from the register.
  EXPECT_DOUBLE_EQ(velocity, VelocityRegister(20.0, kFactor) / (kFactor * 0.00015 * 65536.0));
  EXPECT_NEAR(velocity, 20.0, 1e-4);
  EXPECT_EQ(flag, 255);
  // The first argument is left alone; a write to it would replace the -1.0.
  EXPECT_EQ(spare, -1.0);
  double cm = 0.0;
  double counts = 0.0;
  ASSERT_EQ(driver->GetCommandedPosition(&cm, &counts), motor_result::kOk);
  EXPECT_EQ(counts, axis.commandedPosition);
  double factor = 0.0;
  EXPECT_EQ(driver->GetPositionFactor(&factor), motor_result::kOk);
  EXPECT_EQ(factor, kFactor);
  TakeLog();

  // Stop sends its own Update. An argument of 0 brakes at 100 cm/s^2, which differs from the 70
  // sent before, so both acceleration commands go out; the moving power is unchanged and is not
  // sent.
  EXPECT_EQ(driver->Stop(0.0), motor_result::kOk);
  EXPECT_EQ(m_boards.Commands(), (Names{"0:SetAcceleration", "0:SetDeceleration",
                                        "0:SetVelocity", "0:Update"}));
  EXPECT_EQ(Axis(0).active.velocity, 0);
  EXPECT_EQ(Axis(0).active.acceleration, AccelerationRegister(100.0, kFactor));
}

TEST_F(ZolMotorDriverTest, ReservedOperationsAreNotSupported) {
  auto driver = MakeDriver(0);
  EXPECT_EQ(driver->Reserved1(1.0), motor_result::kNotSupported);
  EXPECT_EQ(driver->Reserved2(), motor_result::kNotSupported);
  EXPECT_EQ(driver->Reserved3(), motor_result::kNotSupported);
}

TEST_F(ZolMotorDriverTest, WheelStartByTheOtherBoard) {
  ASSERT_TRUE(m_open);
  auto driver = ActiveDriver(1);
  EXPECT_EQ(driver->ArmStartBreakpoint(), motor_result::kOk);
  EXPECT_EQ(driver->SetOutputSource(), motor_result::kOk);
  EXPECT_EQ(m_boards.Commands(), (Names{"1:SetBreakpointValue", "1:SetBreakpoint",
                                        "1:SetAxisOutSource", "1:Update"}));
  const sim::Breakpoint breakpoint = m_boards.Bus().BreakpointOf(1, 0).value();
  EXPECT_EQ(breakpoint.value, 0x400003u);
  EXPECT_EQ(breakpoint.setup, 0x010A);  // axis 0, action 1, trigger 10
}

// ---- power and the watchdog ----------------------------------------------------------------

TEST_F(ZolMotorDriverTest, PowerIsStoredInMotorCommandUnits) {
  ASSERT_TRUE(m_open);
  auto driver = ActiveDriver(0);
  struct Case {
    double percent;
    int result;
    std::uint16_t raw;  // sent with the next velocity
  };
  // One percent is 235 units and the fraction is dropped: 50.5 x 235 = 11867.5 gives 11867. 0.02
  // gives 4 and -3 a negative number, both raised to the floor of 7; 140 gives 32900, above 32767.
  // The order matters: 23500 stands between the two 7s, as an unchanged power is not sent again.
  const Case cases[] = {
      {0.02, motor_result::kOk, 7},  // the floor, not 4
      {100.0, motor_result::kOk, 23500},
      {-3.0, motor_result::kOk, 7},
      {50.5, motor_result::kOk, 11867},
      {NAN, motor_result::kBadArgument, 0},
      {140.0, motor_result::kBadArgument, 0},  // beyond the 16-bit motor command
  };
  // Raised after each accepted case, since a repeated velocity would come back as
  // kVelocityUnchanged instead of kOk.
  double v = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(driver->SetMovingPower(c.percent), c.result);
    EXPECT_EQ(driver->SetStoppedPower(c.percent), c.result);
    if (c.result != motor_result::kOk) continue;
    EXPECT_TRUE(TakeLog().empty());  // stored only
    ASSERT_EQ(driver->SetVelocity(v, 70.0), motor_result::kOk);
    v += 1.0;
    const auto log = TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().opcode, wire::kSetMotorCommand);
    EXPECT_EQ(log.front().data, Words{c.raw});
  }
}

TEST_F(ZolMotorDriverTest, WatchdogLowersThePowerWithinAPeriodOfTheWheelsRest) {
  ASSERT_TRUE(m_open);
  auto driver = ActiveDriver(0);
  ASSERT_EQ(driver->SetStoppedPower(10.0), motor_result::kOk);
  ASSERT_EQ(driver->SetVelocity(20.0, 70.0), motor_result::kOk);
  ASSERT_EQ(driver->Update(), motor_result::kOk);
  ASSERT_TRUE(m_timer->AwaitWaits(1));
  m_boards.Clock().AdvanceMs(1000);

  // While the wheel runs, a pass sends nothing.
  m_timer->Release();
  // The second wait begins once the released pass is over, so this returns when the pass has
  // ended.
  ASSERT_TRUE(m_timer->AwaitWaits(2));
  TakeLog();

  ASSERT_EQ(driver->SetVelocity(0.0, 70.0), motor_result::kOk);
  ASSERT_EQ(driver->Update(), motor_result::kOk);
  const std::uint64_t stopMs = m_boards.Clock().NowMs();
  EXPECT_EQ(Axis(0).active.motorCommand, 15000);
  // The profile comes to rest after velocity / deceleration servo cycles of 150 us.
  const double restMs = std::ceil(static_cast<double>(VelocityRegister(20.0, kFactor)) /
                                  AccelerationRegister(70.0, kFactor)) * 0.15;
  ASSERT_GT(restMs, 200.0);  // so one pass finds the wheel still slowing down

  std::optional<std::uint64_t> loweredMs;
  // Passes run 200 ms apart on the virtual clock. At 200 ms the wheel is still slowing down and at
  // 400 ms it rests, so the power drops at 400 ms, between the limits of 286.8 and 486.8. The
  // clock moves before the release, so the pass sees the new time. The bound of 10 ends the loop
  // if the power is never lowered; loweredMs then stays empty.
  for (std::uint64_t pass = 3; pass < 10 && !loweredMs; ++pass) {
    m_boards.Clock().AdvanceMs(ZolMotorDriver::kWatchdogPeriod.count());
    m_timer->Release();
    ASSERT_TRUE(m_timer->AwaitWaits(pass));
    EXPECT_EQ(m_timer->LastPeriod(), ZolMotorDriver::kWatchdogPeriod);
    for (const sim::LoggedCommand& entry : TakeLog()) {
      if (entry.opcode == wire::kSetMotorCommand) {
        EXPECT_EQ(entry.data, Words{2350});
        loweredMs = entry.timeMs;
      }
    }
  }
  ASSERT_TRUE(loweredMs.has_value());
  EXPECT_GE(*loweredMs - stopMs, restMs);
  EXPECT_LE(*loweredMs - stopMs, restMs + ZolMotorDriver::kWatchdogPeriod.count());
  EXPECT_EQ(Axis(0).active.motorCommand, 2350);

  // Lowered once: the later passes send nothing.
  const std::uint64_t next = m_timer->Waits() + 1;
  m_timer->Release();
  ASSERT_TRUE(m_timer->AwaitWaits(next));
  EXPECT_TRUE(TakeLog().empty());
}

// ---- battery, inputs and outputs -----------------------------------------------------------

TEST_F(ZolMotorDriverTest, BatteryVoltageFromTheScriptedBattery) {
  ASSERT_TRUE(m_open);
  auto driver = ActiveDriver(1);
  // Voltages between the points are interpolated: 500 ms lies halfway between 13.8 and 12.6 and
  // gives 13.2.
  m_boards.Bus().SetBattery(
      1, sim::BatteryModel::Scripted({{0, 13.8}, {1000, 12.6}, {2000, 11.0}, {2500, 0.0}}));
  struct Case {
    std::uint64_t atMs;
    double volts;  // at the battery
  };
  const Case cases[] = {{0, 13.8}, {500, 13.2}, {1000, 12.6}, {2000, 11.0}, {2500, 0.0}};
  std::uint64_t now = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atMs);
    // The cases must ascend in time: the clock moves by the difference, and an unsigned difference
    // below zero would wrap round.
    m_boards.Clock().AdvanceMs(c.atMs - now);
    now = c.atMs;
    double volts = -1.0;
    ASSERT_EQ(driver->GetBatteryVoltage(&volts), motor_result::kOk);
    const std::uint16_t reading = sim::BatteryModel::ChannelReading(c.volts);
    // The two factors are 5 / 65535 volts a step at the converter and 147 / 47 from there to the
    // battery.
    EXPECT_DOUBLE_EQ(volts, reading * 7.629510948348211e-5 * 3.127659574468085);
    EXPECT_NEAR(volts, c.volts, 5.0 / 65535 * 147 / 47);  // within one step of the converter
  }
  const auto log = TakeLog();
  EXPECT_EQ(log.back().opcode, wire::kReadAnalog);
  EXPECT_EQ(log.back().data, Words{7});
  // Full scale is 5 V at the converter, 15.64 V at the battery.
  m_boards.Bus().SetBattery(1, sim::BatteryModel::Constant(20.0));
  double volts = 0.0;
  ASSERT_EQ(driver->GetBatteryVoltage(&volts), motor_result::kOk);
  EXPECT_NEAR(volts, 5.0 * 147.0 / 47.0, 1e-9);
}

TEST_F(ZolMotorDriverTest, InputsAndOutputsAreOnBoardZeroOnly) {
  ASSERT_TRUE(m_open);
  auto board0 = ActiveDriver(0);
  auto board1 = ActiveDriver(1);
  m_boards.Bus().SetDigitalInputs(0, 0x1234);
  std::uint16_t bits = 0;
  EXPECT_EQ(board0->ReadIO(&bits), motor_result::kOk);
  EXPECT_EQ(bits, 0x1234);
  EXPECT_EQ(board0->WriteIO(0x00F0), motor_result::kOk);
  EXPECT_EQ(m_boards.Bus().DigitalOutputs(0), 0x00F0);
  EXPECT_EQ(board0->ReadIO(nullptr), motor_result::kBadArgument);

  EXPECT_EQ(board1->ReadIO(&bits), motor_result::kNotOnThisBoard);
  EXPECT_EQ(board1->WriteIO(1), motor_result::kNotOnThisBoard);

  // Unlike the digital lines, analog channels are read on board 1 too. Channel 7 works in the
  // battery test, while 8 is refused.
  m_boards.Bus().SetAnalog(1, 0, 4321);
  std::uint16_t value = 0;
  EXPECT_EQ(board1->ReadAnalog(0, &value), motor_result::kOk);
  EXPECT_EQ(value, 4321);
  EXPECT_EQ(board1->ReadAnalog(8, &value), motor_result::kBadArgument);
  EXPECT_EQ(board1->ReadAnalog(0, nullptr), motor_result::kBadArgument);

  // Four spoiled replies are needed: the transport sends once and resends three times, so with
  // three the reading would succeed.
  m_boards.Bus().InjectFault({sim::FaultKind::BadChecksum, 0, wire::kReadIO, 4, 0});
  EXPECT_EQ(board0->ReadIO(&bits), motor_result::kFailed);
  EXPECT_EQ(board0->LastError(), transport_error::kChecksum);
}

}  // namespace
}  // namespace orvo::drivers
