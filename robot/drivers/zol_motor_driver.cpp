/*
 * Drives one wheel motor through its motion processor, turning speeds and accelerations in cm into
 * fixed-point registers and converting commanded position and speed back. Activate sets up and
 * resets the axis and starts a watchdog thread; SetVelocity then loads a motion, which a separate
 * Update puts into effect. After a stop, the watchdog waits until the commanded speed is zero and
 * then switches the motor to its stopped power. Commands and watchdog share the axis and a cache
 * of the values last sent, both used under m_lock, while m_lifecycle keeps Activate and Deactivate
 * apart.
 */
#include "robot/drivers/zol_motor_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <system_error>

#include "robot/drivers/motion_commands.h"
#include "robot/drivers/motion_errors.h"
#include "robot/hardware_log.h"
#include "robot/scoped_lock.h"

// An error line of the hardware log that ends with the driver's source location: the format
// carries "(%s:%d)\n" as its last conversions.
#define DRIVER_ERROR(code, format, ...)                                               \
  ::orvo::robot::HwLogError((code), format __VA_OPT__(, ) __VA_ARGS__, __FILE_NAME__, \
                            __LINE__)

namespace orvo::drivers {
namespace {

// One servo cycle, 150 microseconds. Both register scales are built from it, so a processor
// running at another cycle time would move at proportionally different speeds.
constexpr double kServoCycleSeconds = 0.00015;
constexpr double kFixedPointOne = 65536.0;
constexpr std::uint16_t kAxis = 0;
// Marks the profile mode as not sent yet. It must differ from the real modes, so that the first
// SetVelocity after activation sends one.
constexpr std::uint16_t kProfileModeUnknown = 0xFFFF;
constexpr std::uint16_t kIoAddress = 0;

// The wheel start triggered by the other board: the axis output follows bit 0 of register 0 of
// axis 0, and breakpoint 0 starts the profile (action 1) when trigger 10 sees the value.
constexpr std::uint16_t kOutputSourceAxis = 0;
constexpr std::uint16_t kOutputSourceBit = 0;
constexpr std::uint16_t kOutputSourceRegister = 0;
constexpr std::uint16_t kStartBreakpoint = 0;
constexpr std::uint32_t kStartBreakpointValue = 0x400003;
constexpr std::uint16_t kStartBreakpointAction = 1;
constexpr std::uint16_t kStartBreakpointTrigger = 10;

// The integer part of value x scale when it lies within [low, high].
template <typename Int>
bool ToRegister(double value, double scale, Int low, Int high, Int& out) {
  // The fraction is cut toward zero before the range test: 9830.4 becomes 9830, and -0.5 becomes
  // zero, which passes even when low is 0.
  const double product = std::trunc(value * scale);
  // NaN compares false with both limits, so without the isfinite test it would reach the cast,
  // which is undefined for it. On refusal out keeps its old value.
  if (!std::isfinite(product) || product < static_cast<double>(low) ||
      product > static_cast<double>(high)) {
    return false;
  }
  out = static_cast<Int>(product);
  return true;
}

// The register holds counts per servo cycle times 65536. At 100 counts per cm, 10 cm/s is 1000
// counts/s or 0.15 counts per cycle, which gives 9830. The sign is kept, so negative speeds are
// valid.
bool ToVelocityRegister(double cmPerSecond, double scale, std::int32_t& out) {
  return ToRegister(cmPerSecond, scale, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max(), out);
}

// The register is unsigned, so an acceleration whose product is -1 or lower is refused. At 100
// counts per cm the scale is 0.147456, and an acceleration of 100 becomes 14.
bool ToAccelerationRegister(double cmPerSecond2, double scale, std::uint32_t& out) {
  return ToRegister(cmPerSecond2, scale, std::uint32_t{0},
                    std::numeric_limits<std::uint32_t>::max(), out);
}

}  // namespace

// A negative position factor turns the sign of the velocity scale, while fabs keeps the
// acceleration scale positive for its unsigned register. The factor is not checked here; Activate
// refuses zero and non-finite values. A null watchdogTimer is replaced by a SteadyPassTimer.
ZolMotorDriver::ZolMotorDriver(Network* network, int boardAddress, double positionFactor,
                               std::unique_ptr<PassTimer> watchdogTimer)
    : MotorDriver(network, boardAddress, positionFactor),
      m_velocityScale(kFixedPointOne * positionFactor * kServoCycleSeconds),
      m_accelerationScale(
          std::fabs(kFixedPointOne * positionFactor * kServoCycleSeconds * kServoCycleSeconds)),
      m_lock(robot::CreateOsMutex()),
      m_watchdogTimer(watchdogTimer ? std::move(watchdogTimer)
                                    : std::make_unique<SteadyPassTimer>()),
      m_profileMode(kProfileModeUnknown) {}

// Deactivate joins the watchdog thread, which works on this object; destroying a std::thread that
// is still joinable would also terminate the program.
ZolMotorDriver::~ZolMotorDriver() { Deactivate(); }

// Runs body while holding m_lock and returns its result. A body may call a method that comes
// through here again, as SetOutputSource does with Update, so the mutex has to let its owner take
// it twice. Without a mutex the body does not run.
template <typename Body>
int ZolMotorDriver::Locked(Body&& body) {
  if (!m_lock) {
    robot::HwLogError(motor_result::kFailed, "Motor %d - no lock for the driver\n",
                      m_boardAddress);
    return motor_result::kFailed;
  }
  robot::ScopedLock lock(m_lock.get());
  return body();
}

// Keeps the detailed code in m_lastError, since the caller gets just the general kFailed.
int ZolMotorDriver::Failed(std::uint16_t code) {
  m_lastError = code;
  return motor_result::kFailed;
}

int ZolMotorDriver::Check(std::uint16_t code, const char* what, const char* file,
                          unsigned line) {
  if (code == 0) return motor_result::kOk;
  const std::string_view path = file;
  // The log gets the file name without its directories. With no slash, find_last_of gives npos,
  // and npos + 1 wraps to 0, so the whole path is kept. The view runs to the end of the terminated
  // string, which lets data() serve %s.
  robot::HwLogError(code, "Motor %d - %s failed: %s (%s:%u)\n", m_boardAddress, what,
                    MotionErrorText(code), path.substr(path.find_last_of('/') + 1).data(), line);
  return Failed(code);
}

// ---- activation ----------------------------------------------------------------------------

int ZolMotorDriver::Activate() {
  // Taken before m_lock, as in Deactivate; opposite orders in the two methods could deadlock.
  std::lock_guard lifecycle(m_lifecycle);
  return Locked([&] {
    if (m_active) return motor_result::kOk;
    if (!std::isfinite(m_positionFactor) || m_positionFactor == 0.0) {
      robot::HwLogError(motor_result::kFailed, "Motor %d - invalid position factor %f\n",
                        m_boardAddress, m_positionFactor);
      return Failed(motion_error::kBadArgument);
    }
    // The processor is reset below: nothing sent before counts any more.
    m_profileMode = kProfileModeUnknown;
    m_lastVelocity = 0.0;
    m_lastAcceleration = 0.0;

    std::uint16_t code =
        SetupAxisInterface(m_axis, kAxis, static_cast<std::uint16_t>(m_boardAddress));
    // Every later failure in this body releases the axis too, so that another Activate starts from
    // a closed one. The code stays in a local, so Check can still log it after the release.
    if (code != 0) {
      ReleaseAxis();
      return Check(code, "axis set-up");
    }
    motion::Version version;
    code = motion::GetVersion(m_axis, version);
    if (code == 0) {
      std::printf("MC%d%d%d%d Version %d.%d\n\n", version.family, version.motorType,
                  version.axes, version.special, version.major, version.minor);
      std::fflush(stdout);
      code = motion::CheckedReset(m_axis);
    }
    // Each step runs only while code is 0, so the first failure skips the rest and is the one
    // reported. The settings follow the reset because it would discard them.
    if (code == 0) code = motion::SetLimitSwitchMode(m_axis, 0);
    if (code == 0) {
      code = motion::SetMotorCommand(m_axis, static_cast<std::int16_t>(m_stoppedPower));
    }
    if (code != 0) {
      ReleaseAxis();
      return Check(code, "activation");
    }
    if (m_loopbackCheck && CheckConnections() != motor_result::kOk) {
      ReleaseAxis();
      return motor_result::kFailed;
    }
    // Must match the power just sent: SetVelocity and WatchdogPass compare against it to decide
    // whether to send another.
    m_motorCommand = static_cast<std::int16_t>(m_stoppedPower);
    // Set before the thread starts, because Watchdog tests it first and would otherwise end at
    // once. The first pass then waits for m_lock until this body is done.
    m_active = true;
    // An earlier Deactivate may have stopped the timer, so it is restarted before the new thread
    // waits on it.
    m_watchdogTimer->Restart();
    try {
      m_watchdog = std::thread([this] { Watchdog(); });
    } catch (const std::system_error& failure) {
      robot::HwLogError(motor_result::kFailed, "Motor %d - no watchdog thread: %s\n",
                        m_boardAddress, failure.what());
      m_active = false;
      ReleaseAxis();
      return motor_result::kFailed;
    }
    return motor_result::kOk;
  });
}

// Called by Activate with m_lock held and the axis set up. The whole status word must equal the
// board's pattern, so one differing bit fails the activation. A mismatch is printed but not
// recorded in m_lastError, whereas a failed read is.
int ZolMotorDriver::CheckConnections() {
  std::uint16_t expected;
  switch (m_boardAddress) {
    case 0: expected = kConnectedSignalBoard0; break;
    case 1: expected = kConnectedSignalBoard1; break;
    default: return motor_result::kOk;  // other boards have no loopback wiring
  }
  std::uint16_t status = 0;
  if (Check(motion::GetSignalStatus(m_axis, status), "GetSignalStatus") != motor_result::kOk) {
    return motor_result::kFailed;
  }
  if (status != expected) {
    std::printf("Error: Motor %d not connected!\n", m_boardAddress);
    std::fflush(stdout);
    return motor_result::kFailed;
  }
  std::printf("Motor %d connected.\n", m_boardAddress);
  std::fflush(stdout);
  return motor_result::kOk;
}

// The cached values describe the axis being closed, so they are forgotten with it. Callers hold
// m_lock.
void ZolMotorDriver::ReleaseAxis() {
  CloseAxisInterface(m_axis);
  m_profileMode = kProfileModeUnknown;
  m_lastVelocity = 0.0;
  m_lastAcceleration = 0.0;
  m_motorCommand = 0;
}

int ZolMotorDriver::Deactivate() {
  std::lock_guard lifecycle(m_lifecycle);
  // The watchdog ends before the axis goes: it never sends through a released transport.
  m_active = false;
  // Joined before m_lock is taken: the thread's last pass may be waiting for that lock, and
  // joining while holding it would deadlock.
  StopWatchdog();
  if (!m_lock) return motor_result::kOk;
  robot::ScopedLock lock(m_lock.get());
  if (!m_axis.transport) return motor_result::kOk;
  // Each step is tried even when one before it failed: the wheel must stop.
  Check(motion::SetVelocity(m_axis, 0), "SetVelocity at deactivation");
  Check(motion::SetMotorCommand(m_axis, 0), "SetMotorCommand at deactivation");
  // Comes after both zero commands so that it puts them into effect while the axis is still open.
  Check(motion::Update(m_axis), "Update at deactivation");
  ReleaseAxis();
  return motor_result::kOk;
}

// ---- watchdog ------------------------------------------------------------------------------

void ZolMotorDriver::StopWatchdog() {
  // The thread was not started or has already been joined; join would throw in either case.
  if (!m_watchdog.joinable()) return;
  // Ends a pending Wait, so that join need not sit out the rest of kWatchdogPeriod.
  m_watchdogTimer->Stop();
  m_watchdog.join();
}

void ZolMotorDriver::Watchdog() {
  while (m_active) {
    WatchdogPass();
    // The wait is outside the lock: a velocity command never waits for it.
    if (!m_watchdogTimer->Wait(kWatchdogPeriod)) break;
  }
}

// Switches to the stopped power once the commanded motion has ended. After a stop from 20 cm/s at
// a deceleration of 100, the commanded speed needs 0.2 s to reach zero, and passes during that
// time leave the power alone.
void ZolMotorDriver::WatchdogPass() {
  // Failures are logged only: the next pass tries again.
  Locked([&] {
    // Skips the processor while a nonzero speed is ordered or the stopped power is already set. If
    // SetStoppedPower changes the value at rest, the second test turns false and the next pass
    // sends it.
    if (m_lastVelocity != 0.0 || m_motorCommand == m_stoppedPower) return motor_result::kOk;
    std::int32_t velocity = 0;
    const std::uint16_t readCode = motion::GetCommandedVelocity(m_axis, velocity);
    if (readCode != 0) {
      DRIVER_ERROR(readCode, "PMDGetCommandedVelcocity (%s:%d)\n");
      return motor_result::kFailed;
    }
    if (velocity != 0) return motor_result::kOk;  // the wheel is still slowing down
    robot::HwLog("Motor %d - PMDSetMotorCommand: %d\n", m_boardAddress, m_stoppedPower);
    const std::uint16_t powerCode =
        motion::SetMotorCommand(m_axis, static_cast<std::int16_t>(m_stoppedPower));
    if (powerCode != 0) DRIVER_ERROR(powerCode, "PMDSetMotorCommand (%s:%d)\n");
    const std::uint16_t updateCode = motion::Update(m_axis);
    if (updateCode != 0) DRIVER_ERROR(updateCode, "PMDUpdate (%s:%d)\n");
    if (powerCode != 0 || updateCode != 0) return motor_result::kFailed;
    // Recorded only after both commands succeeded. Otherwise the old value stays, and the first
    // test lets the next pass repeat them.
    m_motorCommand = static_cast<std::int16_t>(m_stoppedPower);
    return motor_result::kOk;
  });
}

// ---- motion --------------------------------------------------------------------------------

int ZolMotorDriver::GetPositionFactor(double* factor) {
  if (factor == nullptr) return motor_result::kBadArgument;
  *factor = m_positionFactor;
  return motor_result::kOk;
}

// Divides counts by the position factor: 5000 counts at 100 per cm are 50 cm. This is the position
// the profile commands, not a measured one. Neither output is written on failure.
int ZolMotorDriver::GetCommandedPosition(double* cm, double* counts) {
  if (cm == nullptr || counts == nullptr) return motor_result::kBadArgument;
  return Locked([&] {
    std::int32_t position = 0;
    const std::uint16_t code = motion::GetCommandedPosition(m_axis, position);
    if (code != 0) {
      robot::HwLogError(code, "GetCommandedPosition failed on board %d!\n", m_boardAddress);
      return Failed(code);
    }
    *counts = position;
    *cm = position / m_positionFactor;
    return motor_result::kOk;
  });
}

// Reverses the scaling of SetVelocity but not its truncation: 10 cm/s, sent as 9830 with a scale
// of 983.04, reads back as about 9.9996.
int ZolMotorDriver::GetCommandedVelocity(double* cmPerSecond) {
  if (cmPerSecond == nullptr) return motor_result::kBadArgument;
  return Locked([&] {
    std::int32_t velocity = 0;
    const std::uint16_t code = motion::GetCommandedVelocity(m_axis, velocity);
    if (code != 0) {
      robot::HwLogError(code, "GetCommandedVelocity failed on board %d!\n", m_boardAddress);
      return Failed(code);
    }
    *cmPerSecond = velocity / m_velocityScale;
    return motor_result::kOk;
  });
}

int ZolMotorDriver::Reserved1(double /*value*/) { return motor_result::kNotSupported; }
int ZolMotorDriver::Reserved2() { return motor_result::kNotSupported; }
int ZolMotorDriver::Reserved3() { return motor_result::kNotSupported; }

int ZolMotorDriver::Update() {
  return Locked([&] {
    robot::HwLog("Motor %d - PMDUpdate\n", m_boardAddress);
    const std::uint16_t code = motion::Update(m_axis);
    if (code != 0) {
      DRIVER_ERROR(code, "PMDUpdate (%s:%d)\n");
      return Failed(code);
    }
    return motor_result::kOk;
  });
}

int ZolMotorDriver::SetOutputSource() {
  return Locked([&] {
    const std::uint16_t code = motion::SetAxisOutSource(
        m_axis, kOutputSourceAxis, kOutputSourceBit, kOutputSourceRegister);
    if (Check(code, "SetAxisOutSource") != motor_result::kOk) return motor_result::kFailed;
    // Update takes m_lock again on this same thread, and its result becomes the result here.
    return Update();
  });
}

// The comparison value is sent first, so the breakpoint is not armed with an old one. If that
// fails, the breakpoint is left unset.
int ZolMotorDriver::ArmStartBreakpoint() {
  return Locked([&] {
    std::uint16_t code =
        motion::SetBreakpointValue(m_axis, kStartBreakpoint, kStartBreakpointValue);
    if (code == 0) {
      code = motion::SetBreakpoint(m_axis, kStartBreakpoint, kAxis, kStartBreakpointAction,
                                   kStartBreakpointTrigger);
    }
    return Check(code, "SetBreakpoint");
  });
}

// Both values are converted before anything is sent, so a bad acceleration leaves the processor
// and the cache untouched. Each setting goes out only when it differs from the cached one. No
// Update is sent here; that is left to the caller.
int ZolMotorDriver::SetVelocity(double cmPerSecond, double acceleration) {
  std::int32_t velocityRegister = 0;
  std::uint32_t accelerationRegister = 0;
  if (!ToVelocityRegister(cmPerSecond, m_velocityScale, velocityRegister) ||
      !ToAccelerationRegister(acceleration, m_accelerationScale, accelerationRegister)) {
    robot::HwLogError(motor_result::kBadArgument,
                      "Motor %d - velocity %f or acceleration %f out of range\n", m_boardAddress,
                      cmPerSecond, acceleration);
    m_lastError = motion_error::kBadArgument;
    return motor_result::kBadArgument;
  }
  return Locked([&] {
    if (m_motorCommand != m_movingPower) {
      robot::HwLog("Motor %d - PMDSetMotorCommand: %d\n", m_boardAddress, m_movingPower);
      const std::uint16_t code =
          motion::SetMotorCommand(m_axis, static_cast<std::int16_t>(m_movingPower));
      if (code != 0) {
        DRIVER_ERROR(code, "SetMotorCommand power %d (%s:%d)\n", m_movingPower);
        return Failed(code);
      }
      // The cache changes only after the processor accepted the command, so a failed one is sent
      // again by the next call. The same holds for the mode, acceleration and velocity below.
      m_motorCommand = static_cast<std::int16_t>(m_movingPower);
    }
    if (m_profileMode != motion::kVelocityContouring) {
      const std::uint16_t code = motion::SetProfileMode(m_axis, motion::kVelocityContouring);
      if (code != 0) {
        DRIVER_ERROR(code, "SetProfileMode profile: %d (%s:%d)\n",
                     motion::kVelocityContouring);
        return Failed(code);
      }
      m_profileMode = motion::kVelocityContouring;
    }
    if (acceleration != m_lastAcceleration) {
      robot::HwLog("Motor %d - PMDSetAcceleration/Deceleration: %f\n", m_boardAddress,
                   acceleration);
      std::uint16_t code = motion::SetAcceleration(m_axis, accelerationRegister);
      if (code != 0) {
        DRIVER_ERROR(code, "SetAcceleration accel: %0.2f (%s:%d)\n", acceleration);
        return Failed(code);
      }
      code = motion::SetDeceleration(m_axis, accelerationRegister);
      if (code != 0) {
        DRIVER_ERROR(code, "SetDeceleration accel: %0.2f (%s:%d)\n", acceleration);
        return Failed(code);
      }
      // Stored after both commands: if only the deceleration failed, the next call sends the pair
      // again.
      m_lastAcceleration = acceleration;
    }
    // Tells the caller that no new velocity was loaded. The cache starts at 0.0, so a zero
    // velocity right after activation ends here too, though power, mode and acceleration may have
    // been sent.
    if (cmPerSecond == m_lastVelocity) return motor_result::kVelocityUnchanged;
    robot::HwLog("Motor %d - PMDSetVelocity: %f\n", m_boardAddress, cmPerSecond);
    const std::uint16_t code = motion::SetVelocity(m_axis, velocityRegister);
    if (code != 0) {
      DRIVER_ERROR(code, "SetVelocity velocity: %0.2f (%s:%d)\n", cmPerSecond);
      return Failed(code);
    }
    // A nonzero value here also keeps WatchdogPass from switching to the stopped power.
    m_lastVelocity = cmPerSecond;
    return motor_result::kOk;
  });
}

// Loads zero velocity with a deceleration of 100, whatever was used before. When zero was already
// ordered, SetVelocity returns kVelocityUnchanged and no Update follows.
int ZolMotorDriver::Stop(double /*ignored*/) {
  if (SetVelocity(0.0, 100.0) == motor_result::kOk) Update();
  return motor_result::kOk;
}

// Position and velocity are the commanded ones, read in two exchanges with the lock released
// between them, so they belong to slightly different moments. If the second read fails, position
// has already been written, but flag is set only when both succeed.
int ZolMotorDriver::ReadOdometry(double* /*spare*/, double* position, double* velocity,
                                 std::uint8_t* flag) {
  if (position == nullptr || velocity == nullptr || flag == nullptr) {
    return motor_result::kBadArgument;
  }
  if (!m_active) return motor_result::kFailed;
  double counts = 0.0;
  if (GetCommandedPosition(position, &counts) != motor_result::kOk) return motor_result::kFailed;
  if (GetCommandedVelocity(velocity) != motor_result::kOk) return motor_result::kFailed;
  *flag = kOdometryFlag;
  return motor_result::kOk;
}

// ---- power, battery, inputs and outputs ----------------------------------------------------

int ZolMotorDriver::ConvertPower(double percent, int& raw) {
  std::int32_t value = 0;
  if (!ToRegister(percent, static_cast<double>(kPowerPerPercent),
                  std::numeric_limits<std::int32_t>::min(),
                  std::int32_t{std::numeric_limits<std::int16_t>::max()}, value)) {
    robot::HwLogError(motor_result::kBadArgument, "Motor %d - power %f out of range\n",
                      m_boardAddress, percent);
    m_lastError = motion_error::kBadArgument;
    return motor_result::kBadArgument;
  }
  raw = std::max(value, kMinimumPower);
  return motor_result::kOk;
}

// Sends nothing itself: Activate uses the value, and on a running driver the watchdog picks it up
// once the wheel is at rest.
int ZolMotorDriver::SetStoppedPower(double percent) {
  int raw = 0;
  if (const int result = ConvertPower(percent, raw); result != motor_result::kOk) return result;
  return Locked([&] {
    m_stoppedPower = raw;
    return motor_result::kOk;
  });
}

// Takes effect with the next SetVelocity, which finds m_motorCommand different and sends the new
// power first.
int ZolMotorDriver::SetMovingPower(double percent) {
  int raw = 0;
  if (const int result = ConvertPower(percent, raw); result != motor_result::kOk) return result;
  return Locked([&] {
    m_movingPower = raw;
    return motor_result::kOk;
  });
}

// volts is written only after a successful reading.
int ZolMotorDriver::GetBatteryVoltage(double* volts) {
  if (volts == nullptr) return motor_result::kBadArgument;
  return Locked([&] {
    std::uint16_t reading = 0;
    const int result =
        Check(motion::ReadAnalog(m_axis, kBatteryChannel, reading), "battery reading");
    if (result == motor_result::kOk) *volts = reading * kBatteryVoltsPerCount;
    return result;
  });
}

// Read by Activate alone, so a change has no effect on a driver that is already active.
int ZolMotorDriver::SetLoopbackCheck(bool on) {
  m_loopbackCheck = on;
  return motor_result::kOk;
}

// The board is tested before the pointer, so other boards answer kNotOnThisBoard even for a null
// bits.
int ZolMotorDriver::ReadIO(std::uint16_t* bits) {
  if (m_boardAddress != 0) return motor_result::kNotOnThisBoard;
  if (bits == nullptr) return motor_result::kBadArgument;
  return Locked([&] { return Check(motion::ReadIO(m_axis, kIoAddress, *bits), "ReadIO"); });
}

int ZolMotorDriver::WriteIO(std::uint16_t bits) {
  if (m_boardAddress != 0) return motor_result::kNotOnThisBoard;
  return Locked([&] { return Check(motion::WriteIO(m_axis, kIoAddress, bits), "WriteIO"); });
}

// Channels run from 0 to kAnalogChannels - 1; others are refused before the lock is taken. The
// value is the raw reading, without the scaling GetBatteryVoltage applies.
int ZolMotorDriver::ReadAnalog(std::uint16_t channel, std::uint16_t* value) {
  if (channel >= motion::kAnalogChannels || value == nullptr) return motor_result::kBadArgument;
  return Locked(
      [&] { return Check(motion::ReadAnalog(m_axis, channel, *value), "ReadAnalog"); });
}

}  // namespace orvo::drivers
