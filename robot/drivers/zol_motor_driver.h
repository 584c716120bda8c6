#pragma once
// The motor board of one wheel: axis 0 of the board's motion processor, reached through the
// command layer (motion_commands.h) on the shared serial line.
//
// Units: the processor's velocity unit is counts per servo cycle of 150 us in 16.16 fixed point,
// so a velocity in cm/s times 65536 x factor x 0.00015 gives it; an acceleration in cm/s^2 times
// |65536 x factor x 0.00015 x 0.00015| gives counts per cycle squared in 16.16 fixed point. Motor
// power is a signed 16-bit motor command; 100 percent is 23500.
//
// A watchdog thread runs while the driver is active: every 200 ms, once the last commanded
// velocity is 0 and the wheel has come to rest, it lowers the motor command to the stopped
// power.
//
// Threads: every operation may be called from any thread. The driver's lock serialises the
// operations that use the axis and the watchdog's passes; the serial transport serialises the
// exchanges on the line. Lock order: the driver's lock, then the line's exchange lock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "robot/drivers/motor_driver.h"
#include "robot/drivers/pass_timer.h"
#include "robot/drivers/serial_transport.h"
#include "robot/os_mutex.h"

namespace orvo::drivers {

class ZolMotorDriver final : public MotorDriver {
 public:
  static constexpr int kPowerPerPercent = 235;
  static constexpr int kMinimumPower = 7;
  static constexpr int kDefaultMovingPower = 15000;
  static constexpr std::chrono::milliseconds kWatchdogPeriod{200};
  static constexpr std::uint16_t kBatteryChannel = 7;
  // Battery volts per count of its channel: 5 V over 16 bits, times the 147:47 divider.
  static constexpr double kBatteryVoltsPerCount = 7.629510948348211e-5 * 3.127659574468085;
  // The signal status of a board whose motor connections pass the loopback check.
  static constexpr std::uint16_t kConnectedSignalBoard0 = 0x0420;
  static constexpr std::uint16_t kConnectedSignalBoard1 = 0x0460;
  // The reading flag of ReadOdometry.
  static constexpr std::uint8_t kOdometryFlag = 255;

  // `watchdogTimer` paces the watchdog; null: real time.
  ZolMotorDriver(Network* network, int boardAddress, double positionFactor,
                 std::unique_ptr<PassTimer> watchdogTimer = nullptr);
  // Deactivates a driver that is still active (the watchdog is joined).
  ~ZolMotorDriver() override;

  // Sets up the axis, reads the version (printed to the standard output), resets the processor
  // and checks the reset, clears the limit-switch mode, loads the stopped power and, when the
  // loopback check is on, checks the motor connections of boards 0 and 1 (printing the result).
  // Then starts the watchdog. A failure releases the axis again. An active driver gives kOk.
  int Activate() override;
  // Stops and joins the watchdog first, then stops the wheel (velocity 0, motor command 0,
  // Update) and releases the axis. Always kOk.
  int Deactivate() override;
  int GetPositionFactor(double* factor) override;
  int GetCommandedPosition(double* cm, double* counts) override;
  int GetCommandedVelocity(double* cmPerSecond) override;
  int Reserved1(double value) override;
  int Update() override;
  int SetOutputSource() override;
  int ArmStartBreakpoint() override;
  // Raises the motor command to the moving power, selects velocity contouring and sends a
  // changed acceleration (as acceleration and deceleration) when needed; then the velocity, or
  // kVelocityUnchanged when it equals the last one (a changed acceleration alone then waits for
  // the next velocity change). kBadArgument for a value that is not finite or does not fit the
  // processor's registers.
  int SetVelocity(double cmPerSecond, double acceleration) override;
  int Reserved2() override;
  int Reserved3() override;
  // SetVelocity (0, 100) and Update; always kOk.
  int Stop(double ignored) override;
  // kFailed while inactive.
  int ReadOdometry(double* spare, double* position, double* velocity,
                   std::uint8_t* flag) override;
  // Stored as percent x 235, at least 7; it reaches the motor with the next velocity command
  // or watchdog pass. kBadArgument when not finite or above the 16-bit motor command.
  int SetStoppedPower(double percent) override;
  int SetMovingPower(double percent) override;
  int GetBatteryVoltage(double* volts) override;
  int SetLoopbackCheck(bool on) override;
  // The digital inputs and outputs are on board 0: kNotOnThisBoard on any other.
  int ReadIO(std::uint16_t* bits) override;
  int WriteIO(std::uint16_t bits) override;
  // Channels 0 to 7.
  int ReadAnalog(std::uint16_t channel, std::uint16_t* value) override;

  bool IsActive() const { return m_active.load(); }
  // The command layer's code (motion_errors.h) of the latest failed operation (the watchdog's
  // failures are only logged).
  std::uint16_t LastError() const { return m_lastError.load(); }

 private:
  // Runs `body` under the driver's lock; kFailed when the system gave no lock.
  template <typename Body>
  int Locked(Body&& body);
  int Failed(std::uint16_t code);
  // kOk for a command that gave 0; otherwise an error line "Motor <board> - <what> failed:
  // <error text> (<source file>:<line>)" and kFailed; the file and line are the caller's.
  int Check(std::uint16_t code, const char* what, const char* file = __builtin_FILE(),
            unsigned line = __builtin_LINE());
  int ConvertPower(double percent, int& raw);
  int CheckConnections();
  void ReleaseAxis();
  void StopWatchdog();
  void Watchdog();
  void WatchdogPass();

  const double m_velocityScale;      // [counts/cycle x 65536 per cm/s]
  const double m_accelerationScale;  // [counts/cycle^2 x 65536 per cm/s^2]
  const std::unique_ptr<robot::Mutex> m_lock;
  const std::unique_ptr<PassTimer> m_watchdogTimer;
  std::atomic<bool> m_active{false};
  std::atomic<bool> m_loopbackCheck{true};
  std::atomic<std::uint16_t> m_lastError{0};

  // Under m_lock:
  AxisHandle m_axis;
  std::uint16_t m_profileMode;  // last sent; unknown after activation
  std::int16_t m_motorCommand = 0;
  double m_lastVelocity = 0.0;      // [cm/s]
  double m_lastAcceleration = 0.0;  // [cm/s^2]
  int m_stoppedPower = 0;
  int m_movingPower = kDefaultMovingPower;

  std::mutex m_lifecycle;  // one Activate or Deactivate at a time; taken before m_lock
  std::thread m_watchdog;  // started by Activate, joined by Deactivate
};

}  // namespace orvo::drivers
