// The robot configuration file "config.txt" on any text, and what is built from it: the
// hardware layout keys, the control interval and period, and the controllers made by name, which
// read their tuning from it and then run a few control steps and report.
//
// Input: a byte that picks the command the controllers are given, then the file's text.

#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "platform/tests/temp_dir.h"
#include "robot/config_file.h"
#include "robot/control_loop.h"
#include "robot/controllers/controller_set.h"
#include "robot/controllers/rotate2_controller.h"
#include "robot/controllers/vw_controller.h"
#include "robot/controllers/xy2_controller.h"

namespace {

using namespace orvo::robot;

void GiveCommand(MotionController& controller, std::uint8_t choice) {
  const double amount = (choice & 0x0F) * 12.5 - 90.0;
  if (auto* vw = dynamic_cast<VWController*>(&controller)) {
    vw->SetVW(amount / 3.0, amount, 20.0, 30.0);
  } else if (auto* xy = dynamic_cast<XY2Controller*>(&controller)) {
    xy->SetTarget(amount, (choice & 0x10) != 0 ? 0.0 : amount / 2.0, (choice & 0x20) != 0);
  } else if (auto* rotate = dynamic_cast<Rotate2Controller*>(&controller)) {
    rotate->SetRotation(amount * 2.0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvo::fuzz::FuzzInput input(data, size);
  const std::uint8_t choice = input.Byte();
  orvo::platform::testing::TempDir folder;
  const std::string path = folder.File("config.txt");
  orvo::platform::testing::WriteFileText(path, std::string(orvo::fuzz::AsText(input.Rest())));

  // What the hardware layer reads of it.
  ConfigFile& config = *ConfigFile::Open(path);
  (void)config.Read(config::kLeftMotorBoard);
  (void)config.Read(config::kRightMotorBoard);
  (void)config.Read(config::kLeftMotorPositionFactor);
  (void)config.Read(config::kRightMotorPositionFactor);
  (void)config.Read(config::kWheelBase);
  (void)config.Read(config::kBaudRate);
  (void)config.Read(config::kLoopbackCheck);
  (void)config.Read(config::kSerialPort);
  const double interval = ControlLoop::ConfiguredInterval(path);
  (void)ControlLoop::PeriodOf(interval);
  {
    ControllerSet controllers(path);
    for (const char* name : kControllerNames) {
      MotionController* controller = controllers.GetByName(name);
      if (controller == nullptr) continue;
      int names = 0;
      while (names < 64 && controller->GetParameterName(names) != nullptr) ++names;
      RobotState state;
      state.wheelBase = 38.0;
      state.controlInterval = interval;
      state.dt_interval = interval;
      controller->SetControlInterval(interval);
      GiveCommand(*controller, choice);
      controller->Start(&state);
      std::string report;
      for (int step = 0; step < 4; ++step) {
        state.timeStamp += 10;
        (void)controller->Step(&state);
        state.curVelL = state.vL;
        state.curVelR = state.vR;
        state.posL += state.vL * 0.01;
        state.posR += state.vR * 0.01;
      }
      controller->Report(&state, &report);
    }
  }
  ConfigFile::DeleteAll();
  return 0;
}
