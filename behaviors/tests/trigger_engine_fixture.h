#pragma once
// The run engine with the email and time-trigger services attached (the parts themselves are
// the test's to make and attach), a scripted motion action, a recorded remote-control link, a
// virtual wall clock and the application log captured.

#include "behaviors/distance_unit.h"
#include "behaviors/tests/run_engine_fixture.h"
#include "behaviors/trigger_services.h"

namespace orvo::behaviors::testing {

class TriggerEngineTest : public BehaviorSetTest {
 protected:
  TriggerEngineTest()
      : engine(TestRunEngineEnvironment(set, prompts, library, clock, vision), &motion, &services, &remote) {
    clock.SetLocalTime({2026, 1, 15, 12, 0, 0, 0, 60});
    set.AttachRunEngine(&engine);
    engine.AttachWindow(&window);
  }
  ~TriggerEngineTest() override { set.AttachRunEngine(nullptr); }

  // The record with a fixed move of 10 cm as its action.
  static CBehavior WithMove(CBehavior record) {
    record.ActionMove = 1;
    record.MoveType = MOVE_FIXED;
    record.MoveDirection = DIRECTION_FORWARD;
    record.MoveDistance = 10;
    record.MoveDistanceUnits = UNIT_CENTIMETERS;
    return record;
  }
  bool Logged(const std::string& text) const {
    const auto lines = log.Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }

  LogCapture log;
  platform::VirtualClock clock;
  ScriptedMotion motion;
  RecordedVision vision;
  CTriggerOnlyServices services;
  RecordedRemote remote;
  CRunEngine engine;
};

}  // namespace orvo::behaviors::testing
