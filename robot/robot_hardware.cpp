/*
 * Drives the two wheels through one motor board each on a shared serial line, and turns their
 * position readings into a pose. Activation creates the line and both drivers, opens the line and
 * then brings up the boards; deactivation undoes this in reverse and also cleans up after a failed
 * activation. Calls that reach the boards hold m_mutex throughout, and the helpers whose names end
 * in Locked expect the caller to hold it. The velocity last sent to each wheel is remembered, so
 * that an unapplied command can be completed by a later one and the odometry reading can report
 * it.
 */
#include "robot/robot_hardware.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <tuple>

#include "robot/config_file.h"
#include "robot/drivers/motion_errors.h"
#include "robot/drivers/serial_port.h"
#include "robot/hardware_log.h"

namespace orvo::robot {
namespace {

using drivers::motor_result::kOk;
using drivers::motor_result::kVelocityUnchanged;

// Decides in ActivateLocked which driver is asked for the battery voltage.
constexpr std::uint16_t kBatteryBoardAddress = 1;

}  // namespace

RobotHardware* RobotHardware::Instance() {
  // Made once, by the first caller, while any other caller waits. The serial port's
  // process-wide state is made first, so that it is destroyed after the instance: the
  // instance's deactivation at exit still closes the port through it.
  static const std::unique_ptr<RobotHardware> instance = [] {
    drivers::ExchangeLock();
    return std::make_unique<RobotHardware>();
  }();
  return instance.get();
}

RobotHardware::Layout RobotHardware::ReadLayout(const std::string& configFile) {
  ConfigFile* config = ConfigFile::Open(configFile);
  Layout layout;
  layout.leftBoard = config->Read(config::kLeftMotorBoard, config::kMotorBoardRange);
  layout.rightBoard = config->Read(config::kRightMotorBoard, config::kMotorBoardRange);
  layout.leftFactor = config->Read(config::kLeftMotorPositionFactor, config::kPositionFactorRange);
  layout.rightFactor = config->Read(config::kRightMotorPositionFactor, config::kPositionFactorRange);
  layout.wheelBase = config->Read(config::kWheelBase, config::kWheelBaseRange);
  return layout;
}

// The initialisers of m_clock and m_layout read m_services, so the class must declare it ahead of
// them. The result of Activate is dropped here: after a failure the object exists but is inactive,
// which IsActive tells and a later Activate can change.
RobotHardware::RobotHardware(HardwareServices services)
    : m_services(std::move(services)),
      m_clock(m_services.clock != nullptr ? *m_services.clock
                                          : platform::SystemMonotonicClock()),
      m_layout(ReadLayout(m_services.configFile)) {
  Activate();
}

RobotHardware::~RobotHardware() { Deactivate(); }

// Both uses run with m_mutex held, so other callers wait for the pause as well.
void RobotHardware::Pause(std::chrono::milliseconds duration) {
  if (m_services.pause) {
    m_services.pause(duration);
  } else {
    std::this_thread::sleep_for(duration);
  }
}

// The driver keeps working through the raw network pointer, so m_network must be set before this
// call and must outlive the driver.
std::unique_ptr<drivers::ZolMotorDriver> RobotHardware::MakeDriver(int address, double factor) {
  return std::make_unique<drivers::ZolMotorDriver>(
      m_network.get(), address, factor,
      m_services.watchdogTimer ? m_services.watchdogTimer() : nullptr);
}

// ---- activation ----------------------------------------------------------------------------

bool RobotHardware::Activate() {
  std::lock_guard lock(m_mutex);
  return ActivateLocked();
}

// Does nothing when already active, so a repeated call keeps the pose. Otherwise the odometry and
// the remembered velocities start afresh, even if the activation then fails.
bool RobotHardware::ActivateLocked() {
  if (m_active) return true;
  m_odometry.Reset();
  m_leftPosition = m_rightPosition = 0.0;
  m_leftVelocity = m_rightVelocity = 0.0;
  m_leftSent = m_rightSent = SentVelocity{};  // activated boards stand still
  m_leftFlag = m_rightFlag = 0;
  // The negated comparison also rejects NaN, which a plain "<= 0.0" would let through. Returning
  // here needs no clean-up, as neither the network nor the drivers exist yet.
  if (!(m_layout.wheelBase > 0.0) || !std::isfinite(m_layout.wheelBase)) {
    HwLogError(0, "Invalid wheel base %f\n", m_layout.wheelBase);
    return false;
  }

  ConfigFile* config = ConfigFile::Open(m_services.configFile);
  m_network = std::make_unique<drivers::SerialNetwork>(config->Read(config::kBaudRate, config::kBaudRateRange));
  m_left = MakeDriver(m_layout.leftBoard, m_layout.leftFactor);
  m_right = MakeDriver(m_layout.rightBoard, m_layout.rightFactor);
  // The left board is asked for the battery unless the right one has address 1: with left 0 and
  // right 1 this is false and the right board is read; with left 1 and right 2 it is true.
  m_leftFirst = m_layout.rightBoard != kBatteryBoardAddress;
  const bool loopbackCheck = config->Read(config::kLoopbackCheck);
  m_left->SetLoopbackCheck(loopbackCheck);
  m_right->SetLoopbackCheck(loopbackCheck);
  if (config->Read(config::kLogMove)) HwLogEnable(true);

  bool activated = false;
  if (!m_network->Open()) {  // true on failure
    Pause(kSettleBeforeActivation);
    // The right board is not tried once the left one has failed.
    activated = m_left->Activate() == kOk && m_right->Activate() == kOk;
  }
  if (!activated) {
    // Nothing stays behind: no watchdog runs and the line is closed again.
    DeactivateLocked();
    return false;
  }
  m_active = true;
  return true;
}

bool RobotHardware::Deactivate() {
  std::lock_guard lock(m_mutex);
  DeactivateLocked();
  return true;
}

// A non-null m_network means that both drivers exist too, since ActivateLocked makes them
// together. The motors are shut down while the line is still open, and a failing step is only
// logged so that the rest is still released.
void RobotHardware::DeactivateLocked() {
  if (!m_network) return;
  m_active = false;
  if (m_left->Deactivate() != kOk) HwLog("Left motor deactivation failed.\n");
  if (m_right->Deactivate() != kOk) HwLog("Right motor deactivation failed.\n");
  if (m_network->IsOpen()) {
    Pause(kSettleBeforeClose);
    if (m_network->Close()) HwLog("Network deactivation failed.\n");
  }
  // The drivers go before the network they point to.
  m_left.reset();
  m_right.reset();
  m_network.reset();
}

bool RobotHardware::IsActive() {
  std::lock_guard lock(m_mutex);
  return m_active;
}

// ---- wheels --------------------------------------------------------------------------------

bool RobotHardware::SetWheels(double vL, double aL, double vR, double aR) {
  std::lock_guard lock(m_mutex);
  return SetWheelsLocked(vL, aL, vR, aR);
}

bool RobotHardware::SetWheelsLocked(double vL, double aL, double vR, double aR) {
  if (!m_active) return false;
  // The sign of an acceleration is ignored and small values are raised: 0 becomes
  // kMinimumAcceleration.
  const double leftAcceleration = std::max(std::fabs(aL), kMinimumAcceleration);
  const double rightAcceleration = std::max(std::fabs(aR), kMinimumAcceleration);
  // The right wheel is commanded even when the left one failed.
  const int leftResult = m_left->SetVelocity(vL, leftAcceleration);
  const int rightResult = m_right->SetVelocity(vR, rightAcceleration);
  bool ok = true;
  for (const auto& [driver, result, velocity, sent] :
       {std::tuple{m_left.get(), leftResult, vL, &m_leftSent}, std::tuple{m_right.get(), rightResult, vR, &m_rightSent}}) {
    // An unchanged velocity counts as buffered, because the board already holds that target.
    const bool buffered = result == kOk || result == kVelocityUnchanged;
    // Nothing to apply, unless an earlier Update failed. Example: 20 is buffered but its Update
    // fails, so updateOwed is set; when 20 is sent again the result is unchanged, yet Update is
    // still tried.
    if (result == kVelocityUnchanged && !sent->updateOwed) continue;
    if (buffered && driver->Update() == kOk) {
      *sent = {velocity, false};
      continue;
    }
    // A velocity buffered but not applied is owed its update; a refused one left the old target.
    if (buffered) *sent = {velocity, true};
    const std::uint16_t code = driver->LastError();
    HwLogError(code, "%s\n", drivers::MotionErrorText(code));
    ok = false;
  }
  if (ok) HwLogWheels(vL, vR, leftAcceleration, rightAcceleration);
  return ok;
}

bool RobotHardware::Stop() {
  std::lock_guard lock(m_mutex);
  if (!m_active) return false;
  return SetWheelsLocked(0.0, kStopAcceleration, 0.0, kStopAcceleration);
}

// ---- odometry ------------------------------------------------------------------------------

bool RobotHardware::ReadOdometry(RobotState* state) {
  if (state == nullptr) return false;
  std::lock_guard lock(m_mutex);
  if (!m_network || !m_network->IsOpen() || !UpdateOdometryLocked()) return false;
  state->spareL = 0.0;
  state->spareR = 0.0;
  state->posL = m_leftPosition;
  state->posR = m_rightPosition;
  state->curVelL = m_leftVelocity;
  state->curVelR = m_rightVelocity;
  // NaN while an update is owed: the board may not be running at the buffered velocity.
  state->sentVelL = m_leftSent.updateOwed ? std::nan("") : m_leftSent.velocity;
  state->sentVelR = m_rightSent.updateOwed ? std::nan("") : m_rightSent.velocity;
  state->adL = m_leftFlag;
  state->adR = m_rightFlag;
  state->x = m_odometry.X();
  state->y = m_odometry.Y();
  state->theta = m_odometry.Theta();
  state->linearVelocity = m_odometry.LinearVelocity();
  state->angularVelocity = m_odometry.AngularVelocity();
  return true;
}

// Both boards are read into locals first, so a failure of either leaves the pose and the stored
// readings as they were. Each reading gets its own time, because the boards are asked one after
// the other.
bool RobotHardware::UpdateOdometryLocked() {
  double spare = 0.0;
  double left = 0.0;
  double leftVelocity = 0.0;
  std::uint8_t leftFlag = 0;
  if (m_left->ReadOdometry(&spare, &left, &leftVelocity, &leftFlag) != kOk) return false;
  const std::uint32_t leftTime = m_clock.TimerMs();
  double right = 0.0;
  double rightVelocity = 0.0;
  std::uint8_t rightFlag = 0;
  if (m_right->ReadOdometry(&spare, &right, &rightVelocity, &rightFlag) != kOk) return false;
  const std::uint32_t rightTime = m_clock.TimerMs();

  m_odometry.Update(left, leftTime, right, rightTime);
  m_leftPosition = left;
  m_rightPosition = right;
  m_leftVelocity = leftVelocity;
  m_rightVelocity = rightVelocity;
  m_leftFlag = leftFlag;
  m_rightFlag = rightFlag;
  return true;
}

// ---- power, battery, inputs and outputs ----------------------------------------------------

bool RobotHardware::SetPowerLocked(PowerSetter setter, double percent) {
  // Written so that NaN is refused along with values outside 0 to 100.
  if (!m_active || !(percent >= 0.0 && percent <= 100.0)) return false;
  // The right board is set only after the left one has accepted, so false can also mean that the
  // left one already has the new power.
  return ((*m_left).*setter)(percent) == kOk && ((*m_right).*setter)(percent) == kOk;
}

bool RobotHardware::SetStoppedPower(double percent) {
  std::lock_guard lock(m_mutex);
  return SetPowerLocked(&drivers::MotorDriver::SetStoppedPower, percent);
}

bool RobotHardware::SetMovingPower(double percent) {
  std::lock_guard lock(m_mutex);
  return SetPowerLocked(&drivers::MotorDriver::SetMovingPower, percent);
}

bool RobotHardware::GetBatteryVoltage(double* volts) {
  std::lock_guard lock(m_mutex);
  if (!m_active || volts == nullptr) return false;
  return (m_leftFirst ? m_left : m_right)->GetBatteryVoltage(volts) == kOk;
}

bool RobotHardware::ReadDigitalInputs(std::uint16_t* bits) {
  std::lock_guard lock(m_mutex);
  if (!m_active) return false;
  // The left board serves the digital lines only when its address is 0; otherwise the right one
  // does, whatever its own address. WriteDigitalOutputs chooses the same way.
  return (m_layout.leftBoard != 0 ? m_right : m_left)->ReadIO(bits) == kOk;
}

bool RobotHardware::WriteDigitalOutputs(std::uint16_t bits) {
  std::lock_guard lock(m_mutex);
  if (!m_active) return false;
  return (m_layout.leftBoard != 0 ? m_right : m_left)->WriteIO(bits) == kOk;
}

// `board` is a board address from the layout, not an index; an address of neither wheel gives
// false.
bool RobotHardware::ReadAnalogInput(int board, int channel, std::uint16_t* value) {
  std::lock_guard lock(m_mutex);
  // The upper bound keeps the cast below from wrapping: 65536 would otherwise read channel 0.
  if (!m_active || channel < 0 || channel > 0xFFFF) return false;
  drivers::ZolMotorDriver* driver = nullptr;
  if (board == m_layout.leftBoard) {
    driver = m_left.get();
  } else if (board == m_layout.rightBoard) {
    driver = m_right.get();
  }
  return driver != nullptr &&
         driver->ReadAnalog(static_cast<std::uint16_t>(channel), value) == kOk;
}

}  // namespace orvo::robot
