#pragma once
// The robot's true pose in the room, moved by what its wheels really do: each update takes the
// travel of the two motion processors' positions since the last one, turns it into centimetres
// with the robot's geometry, and moves the body like a differential drive. With slip and noise
// the wheels cover less (or randomly more or less) ground than the processors count, so the
// true pose drifts from the robot's odometry as it would on a real floor.
//
// Walls and boxes stop the robot: a move that would bring its round footprint into one is not
// made (a turn on the spot still is), as a blocked wheel stops advancing. The boards are not
// told: like the real ones they report the positions their profile generators command.

#include <cstdint>
#include <random>
#include <string>

#include "sim/world/world_model.h"

namespace orvo::sim::world {

struct BodyGeometry {
  double leftFactor = -1711.0;  // counts per cm; the sign gives the direction of the wheel
  double rightFactor = 1711.0;
  double wheelBase = 38.0;  // cm
  int leftBoard = 1;         // board addresses
  int rightBoard = 0;

  // The robot's geometry as config.txt at `path` gives it ([hardware] left_motor_position_factor,
  // right_motor_position_factor, wheel_base, left_motor_board, right_motor_board); the built-in
  // values for keys (or a file) that are missing.
  static BodyGeometry FromConfig(const std::string& path);
};

struct WheelSlip {
  double slip = 0;   // fraction of each wheel's travel lost to the floor
  double noise = 0;  // standard deviation of each wheel's relative travel error per update
  std::uint64_t seed = 1;
};

class RobotBody {
 public:
  RobotBody(const World& world, const BodyGeometry& geometry, const WheelSlip& slip);

  // Puts the robot at `pose`; the next update measures travel from the positions it is given.
  void Place(const Pose& pose);

  // The processors' positions now (counts). Returns false when walls or boxes stopped the move.
  bool Update(std::int32_t leftCounts, std::int32_t rightCounts);

  const Pose& TruePose() const { return m_pose; }
  bool Blocked() const { return m_blocked; }
  // Distance from the robot's centre to the nearest wall or box, minus its radius (cm).
  double Clearance(double x, double y) const;

 private:
  double WheelTravel(double counts, double factor);

  const World& m_world;
  BodyGeometry m_geometry;
  WheelSlip m_slip;
  std::mt19937_64 m_random;
  std::normal_distribution<double> m_normal{0.0, 1.0};
  Pose m_pose;
  bool m_haveReference = false;
  std::int32_t m_lastLeft = 0;
  std::int32_t m_lastRight = 0;
  bool m_blocked = false;
};

}  // namespace orvo::sim::world
