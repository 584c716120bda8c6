#pragma once
// One motor axis as the hardware layer drives it: the abstract interface of a wheel's motor
// board. Positions are centimetres, velocities cm/s, accelerations cm/s^2; the position factor
// (encoder counts per centimetre) converts to the board's counts, its sign giving the wheel's
// direction of rotation.

#include <cstdint>

#include "robot/drivers/serial_network.h"

namespace orvo::drivers {

// Results of every operation.
namespace motor_result {
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;              // a command to the processor failed
inline constexpr int kBadArgument = 4;
inline constexpr int kNotOnThisBoard = 7;
inline constexpr int kNotSupported = 9;
inline constexpr int kVelocityUnchanged = 25;  // nothing was sent
}  // namespace motor_result

class MotorDriver {
 public:
  // The line is not owned and must outlive the driver.
  MotorDriver(Network* network, int boardAddress, double positionFactor)
      : m_network(network), m_boardAddress(boardAddress), m_positionFactor(positionFactor) {}
  virtual ~MotorDriver() = default;
  MotorDriver(const MotorDriver&) = delete;
  MotorDriver& operator=(const MotorDriver&) = delete;

  virtual int Activate() = 0;
  virtual int Deactivate() = 0;
  virtual int GetPositionFactor(double* factor) = 0;
  // The profile generator's position, in centimetres and in counts.
  virtual int GetCommandedPosition(double* cm, double* counts) = 0;
  virtual int GetCommandedVelocity(double* cmPerSecond) = 0;
  // Reserved operations of the interface that no board provides.
  virtual int Reserved1(double value) = 0;
  // Makes the buffered profile (velocity, accelerations, motor command) take effect.
  virtual int Update() = 0;
  // Routes the axis output for a wheel start triggered by the other board, then Update.
  virtual int SetOutputSource() = 0;
  // Arms the breakpoint that starts the wheel on the other board's signal.
  virtual int ArmStartBreakpoint() = 0;
  // Buffers a new velocity (and acceleration when it changed); kVelocityUnchanged when the
  // velocity is the last one sent. The caller sends Update after kOk.
  virtual int SetVelocity(double cmPerSecond, double acceleration) = 0;
  virtual int Reserved2() = 0;
  virtual int Reserved3() = 0;
  virtual int Stop(double ignored) = 0;
  // Position and velocity for odometry; `spare` is never written; `flag` is the reading's flag.
  virtual int ReadOdometry(double* spare, double* position, double* velocity,
                           std::uint8_t* flag) = 0;
  // Motor power in percent of full power while the wheel stands still, and while it moves.
  virtual int SetStoppedPower(double percent) = 0;
  virtual int SetMovingPower(double percent) = 0;
  virtual int GetBatteryVoltage(double* volts) = 0;
  // Whether activation tests the motor connections.
  virtual int SetLoopbackCheck(bool on) = 0;
  virtual int ReadIO(std::uint16_t* bits) = 0;
  virtual int WriteIO(std::uint16_t bits) = 0;
  virtual int ReadAnalog(std::uint16_t channel, std::uint16_t* value) = 0;

  int BoardAddress() const { return m_boardAddress; }

 protected:
  Network* const m_network;
  const int m_boardAddress;
  const double m_positionFactor;  // [counts/cm]
};

}  // namespace orvo::drivers
