#pragma once
// The fixture of the tests that run the real program: an X server shared by a suite's tests,
// and per test a fresh program folder, a private runtime folder and the motor-board simulator
// the program takes for its serial port. Tests are skipped when Xvfb cannot be started.

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "program/ui/tests/x_server.h"
#include "platform/tests/temp_dir.h"
#include "sim/motor_board_simulator.h"

namespace orvo::app::ui::testing {

class ProgramFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_server = std::make_unique<XServer>(); }
  static void TearDownTestSuite() { s_server.reset(); }

  // A fixture that adds to this checks IsSkipped() and HasFatalFailure() after calling it.
  void SetUp() override {
    if (!s_server->Running()) GTEST_SKIP() << "Xvfb could not be started";
    ::chmod(m_runtime.Path().c_str(), 0700);
    std::string error;
    m_simulator = sim::MotorBoardSimulator::Start({}, &error);
    ASSERT_NE(m_simulator, nullptr) << error;
  }

  static inline std::unique_ptr<XServer> s_server;
  platform::testing::TempDir m_home;
  platform::testing::TempDir m_runtime;
  std::unique_ptr<sim::MotorBoardSimulator> m_simulator;
};

}  // namespace orvo::app::ui::testing
