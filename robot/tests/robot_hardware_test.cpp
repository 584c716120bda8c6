// The hardware layer end to end against the motor-board simulator on a pseudo-terminal: its
// boards and the odometry's timer on one virtual clock, the settling waits advancing that clock
// and the watchdogs stepped by hand.
#include "robot/robot_hardware.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "robot/config_file.h"
#include "robot/drivers/ftdi_ports.h"
#include "robot/drivers/serial_port.h"
#include "robot/drivers/tests/simulated_boards.h"
#include "robot/drivers/tests/stepped_pass_timer.h"
#include "robot/wheel_odometry.h"
#include "sim/motion_axis.h"
#include "sim/wire_protocol.h"

namespace orvo::robot {
namespace {

using Names = std::vector<std::string>;
using Words = std::vector<std::uint16_t>;
using drivers::testing::AccelerationRegister;
using drivers::testing::SimulatedBoards;
using drivers::testing::SteppedPassTimer;
using drivers::testing::VelocityRegister;
namespace wire = sim::wire;

constexpr double kFactor = 1711.0;     // [counts/cm], the default magnitude
constexpr double kWheelBase = 38.0;    // [cm], the default
constexpr int kReadingIntervalMs = 100;

// Where a wheel's profile generator stands: the simulator's own axis model, run through the
// velocity commands a test gave at the given times.
class ProfileModel {
 public:
  // The factor is signed: ExpectedRun passes -1711 for the left wheel, so a count that runs
  // negative on that motor still comes out as forward centimetres. The start time is the moment
  // the axis is at rest at position 0.
  ProfileModel(double factor, std::uint64_t startMs) : m_factor(factor), m_lastMs(startMs) {}
  void Command(double cmPerSecond, double acceleration, std::uint64_t atMs) {
    // The old profile has to run up to the moment of the command before the registers change;
    // otherwise the time since the last call would be driven with the new velocity.
    RunTo(atMs);
    sim::MotionAxis::Registers& registers = m_axis.Buffered();
    registers.profileMode = sim::MotionAxis::kVelocityContouring;
    registers.velocity = VelocityRegister(cmPerSecond, m_factor);
    registers.acceleration = registers.deceleration = AccelerationRegister(acceleration, m_factor);
    // The registers written above are only buffered. Without this call the axis would keep
    // following its previous profile.
    m_axis.Update();
  }
  // Not const, because asking for a position moves the model on to that time. Dividing by the
  // signed factor restores the direction: -3422 counts at -1711 counts/cm is +2 cm.
  double PositionAt(std::uint64_t ms) {  // [cm]
    RunTo(ms);
    return m_axis.CommandedPosition() / m_factor;
  }

 private:
  void RunTo(std::uint64_t ms) {
    // Two absolute cycle counts are subtracted instead of converting the difference, so that
    // rounding does not add up over many readings: 100 ms is 666.67 cycles of 150 us. Times must
    // be given in non-decreasing order, since the axis can only be stepped forward.
    m_axis.Step(sim::MotionAxis::CyclesAt(ms) - sim::MotionAxis::CyclesAt(m_lastMs));
    m_lastMs = ms;
  }
  double m_factor;
  std::uint64_t m_lastMs;
  sim::MotionAxis m_axis;
};

// Both wheels' profiles with the default factors, and the pose that their positions imply when
// they are read at the same times as the hardware reads them.
class ExpectedRun {
 public:
  explicit ExpectedRun(std::uint64_t startMs)
      : m_left(-kFactor, startMs), m_right(kFactor, startMs) {}
  // Both wheels get the stop acceleration, so the model matches the hardware only in tests that
  // pass that same acceleration, 70 cm/s^2, to SetWheels.
  void Command(double vL, double vR, std::uint64_t atMs) {
    m_left.Command(vL, RobotHardware::kStopAcceleration, atMs);
    m_right.Command(vR, RobotHardware::kStopAcceleration, atMs);
  }
  // The pose is built up reading by reading, so this has to be called once for each successful
  // ReadOdometry and at the same clock time. Drive does both when it is given an ExpectedRun.
  void Read(std::uint64_t atMs) {
    m_leftCm = m_left.PositionAt(atMs);
    m_rightCm = m_right.PositionAt(atMs);
    const auto timer = static_cast<std::uint32_t>(atMs);
    m_odometry.Update(m_leftCm, timer, m_rightCm, timer);
  }
  double LeftCm() const { return m_leftCm; }
  double RightCm() const { return m_rightCm; }
  const WheelOdometry& Pose() const { return m_odometry; }

 private:
  ProfileModel m_left;
  ProfileModel m_right;
  // Fixed to the default wheel base; a test that configures another one cannot compare its pose
  // with this model.
  WheelOdometry m_odometry{kWheelBase};
  double m_leftCm = 0.0;
  double m_rightCm = 0.0;
};

// Gives each test its own simulator and builds hardware objects on it. The objects call back into
// the fixture through the clock, pause and timer services, so they have to be destroyed before it;
// a local variable in the test body ensures that.
class RobotHardwareTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so no test runs against a
  // simulator that did not start.
  void SetUp() override { ASSERT_TRUE(m_boards.Started()); }
  void TearDown() override { ConfigFile::DeleteAll(); }

  // A hardware object on the simulated boards, with these lines in [hardware] of config.txt.
  std::unique_ptr<RobotHardware> MakeHardware(const std::string& hardwareKeys = "") {
    HardwareServices services;
    services.clock = &m_boards.Clock();
    // Settling costs no real time: the wait is added to the virtual clock, which is how
    // ActivationSequence can find exactly 500 ms before the first command.
    services.pause = [this](std::chrono::milliseconds wait) {
      m_boards.Clock().AdvanceMs(static_cast<std::uint64_t>(wait.count()));
    };
    services.watchdogTimer = [this] {
      auto timer = std::make_unique<SteppedPassTimer>();
      // Only a raw pointer is kept, since ownership goes to the caller with the return. The
      // pointers in m_timers are usable only while the drivers that own the timers exist, so
      // WatchdogPass needs a living hardware object.
      m_timers.push_back(timer.get());
      return timer;
    };
    services.configFile = m_boards.WriteConfig("[hardware]\n" + hardwareKeys);
    // Cleared before the constructor runs, because the constructor itself activates the hardware
    // and asks for the new timers. Clearing afterwards would drop them.
    m_timers.clear();
    m_passes = 0;
    auto hardware = std::make_unique<RobotHardware>(services);
    // An inactive object's watchdogs were never started, so waiting for their first pass would
    // wait for something that does not come.
    if (hardware->IsActive()) {
      // Each watchdog has made its first pass and waits.
      for (SteppedPassTimer* timer : m_timers) EXPECT_TRUE(timer->AwaitWaits(1));
    }
    return hardware;
  }

  // As MakeHardware, active, with the activation's commands taken from the log.
  std::unique_ptr<RobotHardware> ActiveHardware(const std::string& hardwareKeys = "") {
    auto hardware = MakeHardware(hardwareKeys);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one. A test therefore continues after a failure here.
    EXPECT_TRUE(hardware->IsActive());
    m_boards.Bus().ClearCommandLog();
    return hardware;
  }

  // Every watchdog makes one more pass. The timers belong to the drivers of the last
  // activation.
  void WatchdogPass() {
    // Counts the passes requested by hand. MakeHardware has already seen each timer's first wait,
    // so the first call here looks for the second wait, the next one for the third, and so on.
    m_passes += 1;
    // All timers are released before any is awaited, so that the watchdogs can make their passes
    // side by side. Returning only when each waits again means that the effects of the pass can be
    // checked at once.
    for (SteppedPassTimer* timer : m_timers) timer->Release();
    for (SteppedPassTimer* timer : m_timers) ASSERT_TRUE(timer->AwaitWaits(m_passes + 1));
  }

  // Readings every 100 ms for `ms` milliseconds, on the hardware and on the expected run; the
  // last state read.
  RobotState Drive(RobotHardware& hardware, int ms, ExpectedRun* expected = nullptr) {
    RobotState state;
    // The duration is rounded up to whole intervals: 250 ms gives three readings and moves the
    // clock by 300 ms. With 0 there is no reading, and a default state is returned.
    for (int t = 0; t < ms; t += kReadingIntervalMs) {
      // The clock moves before the reading, so the last reading is taken at the end of the driven
      // time and the returned state covers all of it.
      m_boards.Clock().AdvanceMs(kReadingIntervalMs);
      EXPECT_TRUE(hardware.ReadOdometry(&state));
      if (expected != nullptr) expected->Read(m_boards.Clock().NowMs());
    }
    return state;
  }

  // Taking empties the log, so a later check sees only what was sent after this call. TakeCommands
  // empties the same log: use one or the other for a given stretch of commands.
  std::vector<sim::LoggedCommand> TakeLog() {
    auto log = m_boards.Bus().CommandLog();
    m_boards.Bus().ClearCommandLog();
    return log;
  }

  Names TakeCommands() {
    Names names = m_boards.Commands();
    m_boards.Bus().ClearCommandLog();
    return names;
  }

  sim::AxisState Axis(int address) { return m_boards.Bus().Axis(address).value(); }

  SimulatedBoards m_boards{{0, 1, 2}};
  std::vector<SteppedPassTimer*> m_timers;
  std::uint64_t m_passes = 0;
};

// The requests one board gets when it is activated with the loopback check on. With the check off
// the last one, GetSignalStatus, is left out, as the table in ActivationOutcomes shows.
Names ActivationOf(int board) {
  const std::string b = std::to_string(board) + ":";
  return {b + "GetVersion",         b + "Reset",           b + "GetHostIOError",
          b + "SetLimitSwitchMode", b + "SetMotorCommand", b + "GetSignalStatus"};
}

Names StopOf(int board) {
  const std::string b = std::to_string(board) + ":";
  return {b + "SetVelocity", b + "SetMotorCommand", b + "Update"};
}

// The order of the parts matters: the result is compared element by element with the log, so it
// also fixes which board is served first.
Names Joined(std::initializer_list<Names> parts) {
  Names all;
  for (const Names& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ---- activation ----------------------------------------------------------------------------

TEST_F(RobotHardwareTest, ActivationSequence) {
  // Taken before the object is made, because activation happens in the constructor and moves the
  // clock.
  const std::uint64_t start = m_boards.Clock().NowMs();
  auto hardware = MakeHardware();
  ASSERT_TRUE(hardware->IsActive());
  // The left board (address 1) first, then the right one (address 0), after 500 ms of settling.
  EXPECT_EQ(m_boards.Commands(), Joined({ActivationOf(1), ActivationOf(0)}));
  // The first logged command stands at exactly start + 500, so nothing was sent to either board
  // during the settling time.
  EXPECT_EQ(TakeLog().front().timeMs, start + 500);
  const auto line = m_boards.Simulator().Line();
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->baud, 250000);
  EXPECT_EQ(line->stopBits, 2);
  EXPECT_EQ(m_timers.size(), 2u);
  EXPECT_DOUBLE_EQ(hardware->WheelBase(), kWheelBase);
  EXPECT_DOUBLE_EQ(hardware->MinimumAcceleration(), 5.0);
}

TEST_F(RobotHardwareTest, ActivationOutcomes) {
  struct Case {
    const char* name;
    std::string config;
    std::function<void(sim::BoardBus&)> arrange;
    bool active;
    Names commands;
  };
  const auto none = [](sim::BoardBus&) {};
  // Boards are brought up left first. If the left one fails, the right one is not contacted; if
  // the right one fails, the left one, already active, is stopped, while the failing board gets no
  // stop. The signal status expected belongs to the address and not to the side: the two refused
  // cases give a board the other board's value, yet swapping left and right in the configuration
  // succeeds.
  const Case cases[] = {
      {"right board's motors not connected", "",
       [](sim::BoardBus& bus) { bus.SetSignalStatus(0, 0x0460); }, false,
       Joined({ActivationOf(1), ActivationOf(0), StopOf(1)})},
      {"left board's motors not connected", "",
       [](sim::BoardBus& bus) { bus.SetSignalStatus(1, 0x0420); }, false, ActivationOf(1)},
      {"loopback check off", "loopback_check=0\n",
       [](sim::BoardBus& bus) {
         bus.SetSignalStatus(0, 0);
         bus.SetSignalStatus(1, 0);
       },
       true,
       Names{"1:GetVersion", "1:Reset", "1:GetHostIOError", "1:SetLimitSwitchMode",
             "1:SetMotorCommand", "0:GetVersion", "0:Reset", "0:GetHostIOError",
             "0:SetLimitSwitchMode", "0:SetMotorCommand"}},
      {"right board absent", "",
       [](sim::BoardBus& bus) {
         // No opcode is named, so the very first request, GetVersion, already fails and no further
         // one goes to this board.
         bus.InjectFault({sim::FaultKind::BoardAbsent, 0, std::nullopt, -1, 0});
       },
       false, Joined({ActivationOf(1), {"0:GetVersion"}, StopOf(1)})},
      {"boards swapped", "left_motor_board=0\nright_motor_board=1\n", none, true,
       Joined({ActivationOf(0), ActivationOf(1)})},
      {"a board without loopback wiring", "right_motor_board=2\n", none, true,
       Joined({ActivationOf(1),
               {"2:GetVersion", "2:Reset", "2:GetHostIOError", "2:SetLimitSwitchMode",
                "2:SetMotorCommand"}})},
      // Refused with a report (robot_config_test): the defaults are used.
      {"wheel base of 0", "wheel_base=0\n", none, true, Joined({ActivationOf(1), ActivationOf(0)})},
      {"position factor of 0", "left_motor_position_factor=0\n", none, true,
       Joined({ActivationOf(1), ActivationOf(0)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Faults and signal levels have to be in place before MakeHardware, whose constructor already
    // talks to the boards.
    c.arrange(m_boards.Bus());
    auto hardware = MakeHardware(c.config);
    EXPECT_EQ(hardware->IsActive(), c.active);
    EXPECT_EQ(drivers::PortHandle() >= 0, c.active);  // a failure closes the line again
    // Taken before the object is deactivated or activated again, since both would add commands to
    // the log.
    EXPECT_EQ(TakeCommands(), c.commands);
    if (c.active) {
      EXPECT_TRUE(hardware->Deactivate());
    } else {
      // Whatever failed, once the fault is mended the next activation succeeds.
      m_boards.Bus().ClearFaults();
      m_boards.Bus().SetSignalStatus(0, 0x0420);
      m_boards.Bus().SetSignalStatus(1, 0x0460);
      // Every failing case in the table has an empty configuration, so each of them goes through
      // this second activation on the same object.
      if (c.config.empty()) {
        EXPECT_TRUE(hardware->Activate());
      }
      // Destroyed here and not at the end of the loop body, so that anything it sends on the way
      // out is removed by the TakeLog below and cannot show up in the next case.
      hardware.reset();
    }
    TakeLog();
    // Needed after the successful cases too: the one with the loopback check off sets both levels
    // to 0, which would make the cases after it fail.
    m_boards.Bus().SetSignalStatus(0, 0x0420);
    m_boards.Bus().SetSignalStatus(1, 0x0460);
  }
}

TEST_F(RobotHardwareTest, NoSerialPortAtAll) {
  ::setenv(drivers::kSerialPortsVariable, "", 1);
  auto hardware = MakeHardware();
  EXPECT_FALSE(hardware->IsActive());
  EXPECT_FALSE(hardware->SetWheels(10.0, 70.0, 10.0, 70.0));
  RobotState state;
  EXPECT_FALSE(hardware->ReadOdometry(&state));
  // Deactivating an object that was never active counts as success, so callers need not check
  // IsActive first.
  EXPECT_TRUE(hardware->Deactivate());
  EXPECT_TRUE(m_boards.Bus().CommandLog().empty());
  EXPECT_TRUE(m_timers.size() == 2u);  // made, but never started
}

TEST_F(RobotHardwareTest, DeactivateThenReactivate) {
  auto hardware = MakeHardware();
  ASSERT_TRUE(hardware->SetWheels(20.0, 70.0, 20.0, 70.0));
  const RobotState moved = Drive(*hardware, 1000);
  // The ramp to 20 cm/s at 70 cm/s^2 takes 0.286 s and costs about 2.9 cm, so one second brings
  // the robot to about 17.1 cm.
  EXPECT_GT(moved.x, 10.0);
  TakeLog();

  EXPECT_TRUE(hardware->Deactivate());
  EXPECT_FALSE(hardware->IsActive());
  EXPECT_EQ(TakeCommands(), Joined({StopOf(1), StopOf(0)}));
  EXPECT_EQ(Axis(0).active.velocity, 0);
  EXPECT_EQ(Axis(1).active.velocity, 0);
  EXPECT_LT(drivers::PortHandle(), 0);

  RobotState state;
  // A value no reading would give here: finding it unchanged below shows that a refused
  // ReadOdometry does not write to the caller's state.
  state.x = 123.0;
  std::uint16_t bits = 0;
  double volts = 0.0;
  EXPECT_FALSE(hardware->SetWheels(1.0, 70.0, 1.0, 70.0));
  EXPECT_FALSE(hardware->Stop());
  EXPECT_FALSE(hardware->ReadOdometry(&state));
  EXPECT_EQ(state.x, 123.0);
  EXPECT_FALSE(hardware->ReadDigitalInputs(&bits));
  EXPECT_FALSE(hardware->WriteDigitalOutputs(1));
  EXPECT_FALSE(hardware->ReadAnalogInput(0, 0, &bits));
  EXPECT_FALSE(hardware->GetBatteryVoltage(&volts));
  EXPECT_FALSE(hardware->SetMovingPower(50.0));
  EXPECT_TRUE(hardware->Deactivate());
  // None of the refused calls, nor the second Deactivate, reached a board.
  EXPECT_TRUE(m_boards.Bus().CommandLog().empty());

  // Active again, the odometry starts at the origin.
  ASSERT_TRUE(hardware->Activate());
  EXPECT_EQ(TakeCommands(), Joined({ActivationOf(1), ActivationOf(0)}));
  ASSERT_TRUE(hardware->ReadOdometry(&state));
  EXPECT_EQ(state.x, 0.0);
  EXPECT_EQ(state.y, 0.0);
  EXPECT_EQ(state.theta, 0.0);
  EXPECT_TRUE(hardware->Activate());  // already active: nothing happens
  // These four requests come from the single ReadOdometry above. The repeated Activate adds none,
  // so it neither resets the boards nor disturbs the odometry.
  EXPECT_EQ(TakeCommands(), (Names{"1:GetCommandedPosition", "1:GetCommandedVelocity",
                                   "0:GetCommandedPosition", "0:GetCommandedVelocity"}));
}

// ---- wheels and odometry -------------------------------------------------------------------

void ExpectPose(const RobotState& state, const ExpectedRun& expected) {
  // The positions are compared as exactly as doubles allow, since both sides divide the same whole
  // counts by the same factor. The pose is summed over many readings and gets a small tolerance.
  // The last Read of `expected` must be at the time of `state`.
  EXPECT_DOUBLE_EQ(state.posL, expected.LeftCm());
  EXPECT_DOUBLE_EQ(state.posR, expected.RightCm());
  EXPECT_NEAR(state.x, expected.Pose().X(), 1e-9);
  EXPECT_NEAR(state.y, expected.Pose().Y(), 1e-9);
  EXPECT_NEAR(state.theta, expected.Pose().Theta(), 1e-12);
  EXPECT_NEAR(state.linearVelocity, expected.Pose().LinearVelocity(), 1e-9);
  EXPECT_NEAR(state.angularVelocity, expected.Pose().AngularVelocity(), 1e-12);
}

TEST_F(RobotHardwareTest, StraightRunEndsWhereTheProfileSays) {
  auto hardware = ActiveHardware();
  // Started at the current virtual time, after activation; the 500 ms of settling are not part of
  // the run.
  ExpectedRun expected(m_boards.Clock().NowMs());
  ASSERT_TRUE(hardware->SetWheels(20.0, 70.0, 20.0, 70.0));
  // No virtual time passes between the command to the hardware and the one to the model, so both
  // profiles start in the same cycle.
  expected.Command(20.0, 20.0, m_boards.Clock().NowMs());
  // Each board takes its profile, then both start together.
  EXPECT_EQ(TakeCommands(),
            (Names{"1:SetMotorCommand", "1:SetProfileMode", "1:SetAcceleration",
                   "1:SetDeceleration", "1:SetVelocity", "0:SetMotorCommand", "0:SetProfileMode",
                   "0:SetAcceleration", "0:SetDeceleration", "0:SetVelocity", "1:Update",
                   "0:Update"}));
  // Forward: the left motor turns backward in counts.
  EXPECT_LT(Axis(1).active.velocity, 0);
  EXPECT_GT(Axis(0).active.velocity, 0);

  const RobotState cruising = Drive(*hardware, 3000, &expected);
  ExpectPose(cruising, expected);
  // The odometry sees only positions and times, so its velocity comes from whole cycles within an
  // interval: 666 cycles of 150 us instead of 666.67 give 19.98 cm/s. The wheel velocities below
  // are read from the profile directly and can be held to a tighter limit.
  EXPECT_NEAR(cruising.linearVelocity, 20.0, 0.05);
  EXPECT_NEAR(cruising.curVelL, 20.0, 1e-3);
  EXPECT_NEAR(cruising.curVelR, 20.0, 1e-3);

  ASSERT_TRUE(hardware->Stop());
  expected.Command(0.0, 0.0, m_boards.Clock().NowMs());
  const RobotState stopped = Drive(*hardware, 1000, &expected);
  ExpectPose(stopped, expected);
  // 3 s at 20 cm/s (what the start loses, the stop gains back), straight ahead; the only
  // sideways error is the wheels' counts rounding differently.
  EXPECT_NEAR(stopped.x, 60.0, 0.01);
  EXPECT_NEAR(stopped.y, 0.0, 0.01);
  EXPECT_NEAR(stopped.theta, 0.0, 1e-4);
  EXPECT_EQ(stopped.curVelL, 0.0);
  EXPECT_EQ(stopped.curVelR, 0.0);
  EXPECT_EQ(stopped.linearVelocity, 0.0);
  EXPECT_EQ(stopped.adL, 255);
  EXPECT_EQ(stopped.adR, 255);
  EXPECT_EQ(stopped.spareL, 0.0);
  EXPECT_EQ(stopped.spareR, 0.0);
}

TEST_F(RobotHardwareTest, SpinInPlaceTurnsWhereTheProfileSays) {
  auto hardware = ActiveHardware();
  ExpectedRun expected(m_boards.Clock().NowMs());
  // Counter-clockwise, past half a turn.
  ASSERT_TRUE(hardware->SetWheels(-10.0, 70.0, 10.0, 70.0));
  expected.Command(-10.0, 10.0, m_boards.Clock().NowMs());
  // The wheels differ by 20 cm/s, so 7 s turn the robot by about 20 * 7 / 38 = 3.68 rad, beyond
  // pi, once the stop has made up for the start.
  const RobotState turning = Drive(*hardware, 7000, &expected);
  ExpectPose(turning, expected);
  EXPECT_NEAR(turning.angularVelocity, 20.0 / kWheelBase, 1e-3);
  EXPECT_NEAR(turning.linearVelocity, 0.0, 1e-9);

  ASSERT_TRUE(hardware->Stop());
  expected.Command(0.0, 0.0, m_boards.Clock().NowMs());
  const RobotState stopped = Drive(*hardware, 1000, &expected);
  ExpectPose(stopped, expected);
  const double turned = (stopped.posR - stopped.posL) / kWheelBase;
  // The next check subtracts exactly one full turn, which is right only for an angle between pi
  // and 3 pi: 3.68 rad is reported as about -2.60.
  ASSERT_GT(turned, std::numbers::pi);
  EXPECT_NEAR(stopped.theta, turned - 2.0 * std::numbers::pi, 1e-9);
  EXPECT_NEAR(stopped.x, 0.0, 1e-9);
  EXPECT_NEAR(stopped.y, 0.0, 1e-9);
}

TEST_F(RobotHardwareTest, IdenticalCommandSendsNothingAndAccelerationsHaveAFloor) {
  auto hardware = ActiveHardware("log_move=1\n");
  ASSERT_TRUE(hardware->SetWheels(20.0, 70.0, 20.0, 70.0));
  TakeLog();
  EXPECT_TRUE(hardware->SetWheels(20.0, 70.0, 20.0, 70.0));
  EXPECT_TRUE(m_boards.Bus().CommandLog().empty());

  // A new acceleration alone is sent, but no Update: it waits for the next velocity change.
  EXPECT_TRUE(hardware->SetWheels(20.0, 50.0, 20.0, -50.0));
  EXPECT_EQ(TakeCommands(), (Names{"1:SetAcceleration", "1:SetDeceleration",
                                   "0:SetAcceleration", "0:SetDeceleration"}));

  // Both -2 and 0 end up as the minimum of 5 cm/s^2, so a wheel cannot be given a profile that
  // never reaches its velocity.
  EXPECT_TRUE(hardware->SetWheels(10.0, -2.0, 10.0, 0.0));
  const auto log = TakeLog();
  // For each of the two boards: acceleration, deceleration, velocity and Update. Motor command and
  // profile mode are already set and are not repeated.
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0].opcode, wire::kSetAcceleration);
  EXPECT_EQ(log[0].data, drivers::testing::Split(AccelerationRegister(5.0, kFactor)));

  const Names lines = m_boards.HardwareLogLines();
  // One line for each SetWheels call, including the identical one that sent nothing. The values
  // are those in effect after the sign and the floor were applied, not those passed in.
  const Names wheels = {"vl: 20.00 vr: 20.00 al: 70.00 ar: 70.00 ",
                        "vl: 20.00 vr: 20.00 al: 70.00 ar: 70.00 ",
                        "vl: 20.00 vr: 20.00 al: 50.00 ar: 50.00 ",
                        "vl: 10.00 vr: 10.00 al: 5.00 ar: 5.00 "};
  Names logged;
  for (const std::string& line : lines) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test that
    // passes over the other log lines.
    if (line.rfind("vl: ", 0) == 0) logged.push_back(line);
  }
  EXPECT_EQ(logged, wheels);
}

TEST_F(RobotHardwareTest, FailedWheelCommand) {
  auto hardware = ActiveHardware("log_move=1\n");
  // The fault hits one SetVelocity on the left board and is then used up, which lets the repeated
  // command below succeed.
  m_boards.Bus().InjectFault(
      {sim::FaultKind::ErrorStatus, 1, wire::kSetVelocity, 1, wire::kStatusInvalidParameter});
  EXPECT_FALSE(hardware->SetWheels(20.0, 70.0, 20.0, 70.0));
  // The right wheel was still commanded; the left one took nothing.
  const Names sent = TakeCommands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "0:Update"), 1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "1:Update"), 0);
  const Names lines = m_boards.HardwareLogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "motion processor reported an error"),
            lines.end());
  // Sent again, the left wheel now takes it; the right one is unchanged.
  EXPECT_TRUE(hardware->SetWheels(20.0, 70.0, 20.0, 70.0));
  // The settings that precede SetVelocity were accepted the first time and are not sent again;
  // only the refused velocity and the Update that never followed it remain.
  EXPECT_EQ(TakeCommands(), (Names{"1:SetVelocity", "1:Update"}));
}

// A velocity buffered but not applied (its Update refused): the wheel's last sent velocity is
// uncertain, and the next command of that velocity makes the Update it is owed, so that a stop
// is never lost to one failed exchange.
TEST_F(RobotHardwareTest, AFailedUpdateIsMadeWithTheNextCommandOfTheSameVelocity) {
  auto hardware = ActiveHardware();
  ASSERT_TRUE(hardware->SetWheels(20.0, 70.0, 20.0, 70.0));
  RobotState state;
  ASSERT_TRUE(hardware->ReadOdometry(&state));
  EXPECT_EQ(state.sentVelL, 20.0);
  EXPECT_EQ(state.sentVelR, 20.0);
  // This time SetVelocity succeeds and only the Update is refused, so the board holds the new
  // velocity 0 in its buffer while the active profile still runs at the old one.
  m_boards.Bus().InjectFault({sim::FaultKind::ErrorStatus, 1, wire::kUpdate, 1, wire::kStatusInvalidParameter});
  TakeLog();
  EXPECT_FALSE(hardware->SetWheels(0.0, 70.0, 0.0, 70.0));
  ASSERT_TRUE(hardware->ReadOdometry(&state));
  // NaN marks a velocity that cannot be told: neither 20 nor 0 is certain to be in force. The
  // right wheel's value is known, because each wheel is tracked separately.
  EXPECT_TRUE(std::isnan(state.sentVelL));
  EXPECT_EQ(state.sentVelR, 0.0);
  EXPECT_NE(Axis(1).active.velocity, 0) << "the left board still heads for 20 cm/s";
  TakeLog();
  EXPECT_TRUE(hardware->SetWheels(0.0, 70.0, 0.0, 70.0));
  // Velocity 0 is already in the board's buffer, so the Update alone applies it. The right wheel
  // took everything the first time and gets nothing.
  EXPECT_EQ(TakeCommands(), (Names{"1:Update"}));
  EXPECT_EQ(Axis(1).active.velocity, 0);
  ASSERT_TRUE(hardware->ReadOdometry(&state));
  EXPECT_EQ(state.sentVelL, 0.0);
}

TEST_F(RobotHardwareTest, FailedOdometryReadingLeavesTheStateAlone) {
  auto hardware = ActiveHardware();
  // The right board's velocity is the last of the four requests of a reading, so the other three
  // values have already arrived when this one fails. Even then no part of the state may be
  // written.
  m_boards.Bus().InjectFault({sim::FaultKind::NoReply, 0, wire::kGetCommandedVelocity, 1, 0});
  RobotState state;
  state.posL = 7.0;
  state.x = 8.0;
  EXPECT_FALSE(hardware->ReadOdometry(&state));
  EXPECT_EQ(state.posL, 7.0);
  EXPECT_EQ(state.x, 8.0);
  EXPECT_TRUE(hardware->ReadOdometry(&state));
  EXPECT_FALSE(hardware->ReadOdometry(nullptr));
}

TEST_F(RobotHardwareTest, WatchdogsLowerThePowerOnceTheWheelsRest) {
  auto hardware = ActiveHardware();
  ASSERT_TRUE(hardware->SetStoppedPower(20.0));
  ASSERT_TRUE(hardware->SetWheels(20.0, 70.0, 20.0, 70.0));
  m_boards.Clock().AdvanceMs(1000);
  ASSERT_TRUE(hardware->Stop());
  const std::uint64_t stop = m_boards.Clock().NowMs();
  // The stop itself leaves the moving power on: the motors need it while the wheels slow down.
  // Lowering it is left to the watchdogs.
  EXPECT_EQ(Axis(0).active.motorCommand, 15000);
  EXPECT_EQ(Axis(1).active.motorCommand, 15000);
  TakeLog();
  // The profile rests after velocity / deceleration cycles of 150 us (20 cm/s at 70 cm/s^2).
  const double restMs = std::ceil(static_cast<double>(VelocityRegister(20.0, kFactor)) /
                                  AccelerationRegister(70.0, kFactor)) * 0.15;
  // Rest comes about 286 ms after the stop (20 / 70 s). The pass at 200 ms is too early, the one
  // at 400 ms lowers the power, and the one at 600 ms lies outside the window checked below, so it
  // must not send the power again.
  for (int pass = 0; pass < 3; ++pass) {
    m_boards.Clock().AdvanceMs(200);
    WatchdogPass();
  }
  for (const sim::LoggedCommand& entry : TakeLog()) {
    if (entry.opcode != wire::kSetMotorCommand) continue;
    EXPECT_EQ(entry.data, Words{4700});
    EXPECT_GE(static_cast<double>(entry.timeMs - stop), restMs);
    EXPECT_LE(static_cast<double>(entry.timeMs - stop), restMs + 200.0);
  }
  // Also covers the case in which no motor command was logged at all, which the loop above would
  // let through.
  EXPECT_EQ(Axis(0).active.motorCommand, 4700);
  EXPECT_EQ(Axis(1).active.motorCommand, 4700);
}

// ---- power, battery, inputs and outputs ----------------------------------------------------

TEST_F(RobotHardwareTest, PowersForBothWheels) {
  auto hardware = ActiveHardware();
  // NaN fails every ordinary comparison, so it has to be refused explicitly or by a test that asks
  // for a value inside the range. The limit 100 itself is accepted, as the next call shows.
  for (const double refused : {-0.1, 100.5, static_cast<double>(NAN)}) {
    EXPECT_FALSE(hardware->SetMovingPower(refused)) << refused;
    EXPECT_FALSE(hardware->SetStoppedPower(refused)) << refused;
  }
  EXPECT_TRUE(hardware->SetStoppedPower(100.0));
  EXPECT_TRUE(hardware->SetMovingPower(50.0));
  ASSERT_TRUE(hardware->SetWheels(5.0, 70.0, 5.0, 70.0));
  for (const sim::LoggedCommand& entry : TakeLog()) {
    if (entry.opcode == wire::kSetMotorCommand) {
      // 50 percent gives 11750, in step with the 4700 for 20 percent in the watchdog test: 235 for
      // each percent. As every logged motor command is checked, the stopped power of 100 set above
      // may not reach the boards either.
      EXPECT_EQ(entry.data, Words{11750});
    }
  }
  EXPECT_EQ(Axis(0).active.motorCommand, 11750);
  EXPECT_EQ(Axis(1).active.motorCommand, 11750);
}

TEST_F(RobotHardwareTest, BatteryAndInputsByBoard) {
  // Three different voltages, so that the measured value alone tells which board was asked.
  const double volts[] = {13.5, 12.5, 11.0};  // at boards 0, 1 and 2
  for (int board = 0; board < 3; ++board) {
    m_boards.Bus().SetBattery(board, sim::BatteryModel::Constant(volts[board]));
  }
  m_boards.Bus().SetDigitalInputs(0, 0xBEEF);
  m_boards.Bus().SetAnalog(1, 3, 777);
  struct Case {
    const char* config;
    int batteryBoard;
    bool inputs;  // the board with address 0 carries the inputs
  };
  // The battery is read at address 1 whenever a wheel uses that board, on either side, and
  // otherwise at address 0. Inputs and outputs exist only when one of the wheels uses address 0.
  const Case cases[] = {
      {"", 1, true},                                           // left 1, right 0
      {"left_motor_board=0\nright_motor_board=1\n", 1, true},  // the right board has address 1
      {"left_motor_board=0\nright_motor_board=2\n", 0, true},
      {"left_motor_board=2\nright_motor_board=1\n", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    auto hardware = MakeHardware(c.config);
    ASSERT_TRUE(hardware->IsActive());
    double measured = 0.0;
    ASSERT_TRUE(hardware->GetBatteryVoltage(&measured));
    EXPECT_DOUBLE_EQ(measured, sim::BatteryModel::ChannelReading(volts[c.batteryBoard]) *
                                   7.629510948348211e-5 * 3.127659574468085);
    EXPECT_FALSE(hardware->GetBatteryVoltage(nullptr));

    std::uint16_t bits = 0;
    // Without a driver for address 0 the call fails, although the simulated board is there and has
    // its inputs set.
    EXPECT_EQ(hardware->ReadDigitalInputs(&bits), c.inputs);
    if (c.inputs) {
      EXPECT_EQ(bits, 0xBEEF);
    }
    EXPECT_EQ(hardware->WriteDigitalOutputs(0x0F0F), c.inputs);
    if (c.inputs) {
      EXPECT_EQ(m_boards.Bus().DigitalOutputs(0), 0x0F0F);
    }
    hardware.reset();
  }

  auto hardware = MakeHardware();
  std::uint16_t value = 0;
  EXPECT_TRUE(hardware->ReadAnalogInput(1, 3, &value));
  EXPECT_EQ(value, 777);
  // Board 2 answers on the bus, but the default configuration drives only boards 1 and 0, and only
  // those can be asked.
  EXPECT_FALSE(hardware->ReadAnalogInput(2, 0, &value));  // no driver for board 2
  EXPECT_FALSE(hardware->ReadAnalogInput(1, 8, &value));
  EXPECT_FALSE(hardware->ReadAnalogInput(1, -1, &value));
  EXPECT_FALSE(hardware->ReadAnalogInput(1, 0, nullptr));
}

TEST(RobotHardwareInstance, OneInstanceMadeOnFirstUse) {
  // No serial port: the instance stays inactive and holds nothing.
  ::setenv(drivers::kSerialPortsVariable, "", 1);
  // The first call constructs the instance, and construction tries to activate it, so the
  // environment has to be set before this line. The instance outlives the test, which is why it
  // must not hold a serial line that later tests need.
  RobotHardware* first = RobotHardware::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(RobotHardware::Instance(), first);
  EXPECT_FALSE(first->IsActive());
  ::unsetenv(drivers::kSerialPortsVariable);
}

}  // namespace
}  // namespace orvo::robot
