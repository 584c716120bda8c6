/*
 * Brings up a simulated robot for benchmarks, takes it down again, and picks percentiles from
 * samples. Start builds each layer after those it needs: config file, simulator, hardware,
 * controllers, core. A failed step returns at once, and the destructor releases whatever was
 * built.
 */
#include "robot_stack.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "robot/config_file.h"
#include "robot/drivers/ftdi_ports.h"

namespace orvo::bench {

bool RealRobotStack::Start(const std::string& configText, bool settlingWaits,
                           std::string* error) {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvo-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) {
    *error = "no temporary folder";
    return false;
  }
  folder = pattern;
  config = (folder / "config.txt").string();
  std::ofstream(config) << configText;
  simulator = sim::MotorBoardSimulator::Start({{0, 1}, true, nullptr}, error);
  if (!simulator) return false;
  ::setenv(drivers::kSerialPortsVariable, simulator->PortPath().c_str(), 1);
  robot::HardwareServices services;
  if (!settlingWaits) services.pause = [](std::chrono::milliseconds) {};
  services.configFile = config;
  hardware = std::make_unique<robot::RobotHardware>(services);
  if (!hardware->IsActive()) {
    *error = "the hardware did not activate";
    return false;
  }
  controllers = std::make_unique<robot::ControllerSet>(config);
  robot::RobotServices coreServices;
  coreServices.hardware = hardware.get();
  coreServices.controllers = controllers.get();
  coreServices.configFile = config;
  core = std::make_unique<robot::CRobot>(coreServices);
  return true;
}

RealRobotStack::~RealRobotStack() {
  // The core was given raw pointers to the hardware and the controllers, so it goes before them.
  core.reset();
  controllers.reset();
  hardware.reset();
  simulator.reset();
  robot::ConfigFile::DeleteAll();
  if (!folder.empty()) std::filesystem::remove_all(folder);
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  // The cast rounds down without interpolating: 10 samples at 0.95 give 8.55, so index 8.
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

}  // namespace orvo::bench
