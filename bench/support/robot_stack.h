#pragma once
// Shared by the robot benchmarks: the whole robot side in real time over the motor-board
// simulator (with wire-time emulation), in a temporary program folder of its own, and the
// percentile of a set of samples.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "robot/controllers/controller_set.h"
#include "robot/robot.h"
#include "robot/robot_hardware.h"
#include "sim/motor_board_simulator.h"

namespace orvo::bench {

struct RealRobotStack {
  std::filesystem::path folder;
  std::string config;  // config.txt of the folder
  std::unique_ptr<sim::MotorBoardSimulator> simulator;
  std::unique_ptr<robot::RobotHardware> hardware;
  std::unique_ptr<robot::ControllerSet> controllers;
  std::unique_ptr<robot::CRobot> core;

  // Writes `configText` as config.txt, starts the simulator (boards 0 and 1, wire time) and
  // points the serial transport at it, activates the hardware (without its settling waits when
  // `settlingWaits` is false) and builds the robot core. False, with the reason, on failure.
  bool Start(const std::string& configText, bool settlingWaits, std::string* error);
  ~RealRobotStack();
};

// The sample at `fraction` (0..1) of the sorted values; 0 for none.
double Percentile(std::vector<double> values, double fraction);

}  // namespace orvo::bench
