#pragma once
// The robot's body as the robot core sees it: two wheels, each driven by axis 0 of the motion
// processor on its own motor board, both boards on one serial line. Activates and deactivates
// the boards, commands both wheels at once, keeps the odometry (dead reckoning from the
// processors' commanded wheel positions), sets the motor power, reads the robot battery and
// reaches the boards' digital and analog inputs and outputs.
//
// Configuration, from config.txt section [hardware]: left_motor_board (1), right_motor_board
// (0), left_motor_position_factor (-1711 counts/cm; the sign gives the wheel's direction),
// right_motor_position_factor (1711), wheel_base (38 cm) when the object is made; baud_rate
// (250000), loopback_check (on) and log_move (off; switches the hardware log on) at every
// activation. A board address, factor, wheel base or line speed outside its range
// (config_keys.h) is reported and its default used.
//
// Threads: the control thread commands the wheels and reads odometry, the GUI and camera threads
// read odometry (through the trackers) and the inputs and outputs. Every operation holds the
// hardware mutex for its whole length, so a deactivation on one thread never frees a driver
// that another thread is using, and every odometry update advances the shared integration in
// turn. Lock order: the hardware mutex, then a driver's lock, then the line's exchange lock.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "robot/drivers/pass_timer.h"
#include "robot/drivers/serial_network.h"
#include "robot/drivers/zol_motor_driver.h"
#include "robot/robot_state.h"
#include "robot/wheel_odometry.h"

namespace orvo::robot {

// What the hardware layer takes from its surroundings; tests replace the clock and the waits.
struct HardwareServices {
  // The timer of the odometry readings; null: the system's monotonic clock. Must outlive the
  // hardware object.
  const platform::MonotonicClock* clock = nullptr;
  // The settling waits before the boards are activated and before the line is closed; empty:
  // the thread sleeps.
  std::function<void(std::chrono::milliseconds)> pause;
  // Paces each driver's watchdog; empty: real time.
  std::function<std::unique_ptr<drivers::PassTimer>()> watchdogTimer;
  // The robot configuration file; a name without a folder lies in the program's folder.
  std::string configFile = "config.txt";
};

class RobotHardware {
 public:
  static constexpr double kMinimumAcceleration = 5.0;  // [cm/s^2], floor of every wheel's
  static constexpr double kStopAcceleration = 70.0;    // [cm/s^2] of Stop
  static constexpr std::chrono::milliseconds kSettleBeforeActivation{500};
  static constexpr std::chrono::milliseconds kSettleBeforeClose{300};

  // The process-wide instance: made on first use (reading config.txt and activating the
  // hardware), deactivated and deleted at exit.
  static RobotHardware* Instance();

  // Reads the configuration, then activates.
  explicit RobotHardware(HardwareServices services = {});
  // Deactivates.
  ~RobotHardware();
  RobotHardware(const RobotHardware&) = delete;
  RobotHardware& operator=(const RobotHardware&) = delete;

  // Opens the line and activates the left board, then the right one; the odometry starts at
  // the origin. On failure everything started is released again and the hardware stays
  // inactive. True at once when active.
  bool Activate();
  // Stops and releases both boards (each watchdog first), then closes the line. Always true.
  bool Deactivate();
  bool IsActive();

  // Commands both wheels [cm/s] with the given accelerations [cm/s^2] (as magnitudes, at least
  // kMinimumAcceleration). A wheel whose velocity is unchanged is left alone, unless the update
  // that should have started its profile failed: it is updated again. The other takes its new
  // profile at once. False when inactive or a board failed (logged).
  bool SetWheels(double vL, double aL, double vR, double aR);
  // Both wheels to 0 with kStopAcceleration; false when inactive.
  bool Stop();
  // Updates the odometry from both wheels and copies it into `state` (positions, velocities,
  // the velocities last sent, flags, pose, measured velocities; the spare wheel values 0). False, with the state
  // untouched, when the line is closed or a wheel could not be read.
  bool ReadOdometry(RobotState* state);
  // Motor power [percent, 0 to 100] while stopped or moving, for both wheels (left, then right
  // when the left took it). False when inactive, out of range or refused.
  bool SetStoppedPower(double percent);
  bool SetMovingPower(double percent);
  // The robot battery as the left board measures it, or the right one when that has address 1.
  bool GetBatteryVoltage(double* volts);
  // The digital inputs and outputs of the board with address 0.
  bool ReadDigitalInputs(std::uint16_t* bits);
  bool WriteDigitalOutputs(std::uint16_t bits);
  // Analog channel 0 to 7 of the board with address `board`.
  bool ReadAnalogInput(int board, int channel, std::uint16_t* value);

  double WheelBase() const { return m_layout.wheelBase; }  // [cm]
  double MinimumAcceleration() const { return kMinimumAcceleration; }

 private:
  // Which board drives which wheel, and the wheels' geometry.
  struct Layout {
    int leftBoard = 1;
    int rightBoard = 0;
    double leftFactor = -1711.0;  // [counts/cm]
    double rightFactor = 1711.0;
    double wheelBase = 38.0;  // [cm]
  };
  // The per-board power setter of the drivers.
  using PowerSetter = int (drivers::MotorDriver::*)(double);

  static Layout ReadLayout(const std::string& configFile);

  bool ActivateLocked();
  void DeactivateLocked();
  bool SetWheelsLocked(double vL, double aL, double vR, double aR);
  bool UpdateOdometryLocked();
  bool SetPowerLocked(PowerSetter setter, double percent);
  std::unique_ptr<drivers::ZolMotorDriver> MakeDriver(int address, double factor);
  void Pause(std::chrono::milliseconds duration);

  const HardwareServices m_services;
  const platform::MonotonicClock& m_clock;
  const Layout m_layout;

  std::mutex m_mutex;  // the hardware mutex; guards everything below
  bool m_active = false;
  bool m_leftFirst = true;  // the left board serves the battery voltage
  std::unique_ptr<drivers::Network> m_network;
  std::unique_ptr<drivers::ZolMotorDriver> m_left;
  std::unique_ptr<drivers::ZolMotorDriver> m_right;
  WheelOdometry m_odometry{m_layout.wheelBase};
  double m_leftPosition = 0.0;  // [cm]
  double m_rightPosition = 0.0;
  double m_leftVelocity = 0.0;  // [cm/s]
  double m_rightVelocity = 0.0;
  // What each board was last told [cm/s], and whether the update that applies it is owed (it
  // failed): a velocity the driver holds as sent then still reaches the profile.
  struct SentVelocity {
    double velocity = 0.0;
    bool updateOwed = false;
  };
  SentVelocity m_leftSent;
  SentVelocity m_rightSent;
  std::uint8_t m_leftFlag = 0;
  std::uint8_t m_rightFlag = 0;
};

}  // namespace orvo::robot
