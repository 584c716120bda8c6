#pragma once
// Shared by the behaviours' tests. Every test binary that links this gets the robot core's and
// the detectors' start values as the motion defaults (no robot core is made), and can capture
// the application log's lines.

#include <string>
#include <vector>

#include "app/app_log.h"
#include "behaviors/behavior.h"
#include "behaviors/behavior_motion_defaults.h"
#include "platform/clock.h"
#include "platform/plain_loop_dispatcher.h"
#include "platform/tests/temp_dir.h"

namespace orvo::behaviors::testing {

// What a new robot core and new detectors hold.
BehaviorMotionDefaults StartMotionDefaults();

// The application log switched on for the life of the object, into a fresh file and a window
// on this (the GUI) thread.
class LogCapture final : public app::LogWindow {
 public:
  LogCapture();
  ~LogCapture() override;

  // The messages logged so far, without their time stamps.
  std::vector<std::string> Lines() const { return m_lines; }
  void Clear() { m_lines.clear(); }
  // Handles the lines that other threads logged since (they reach the window as messages).
  void Pump() { m_dispatcher.PumpMessages(); }

  void ShowLogLine(std::string_view line) override;
  void ClearLogWindow() override {}
  void ShowLogError(std::string_view) override {}

 private:
  platform::testing::TempDir m_dir;
  platform::PlainLoopDispatcher m_dispatcher;
  std::vector<std::string> m_lines;
};

// The bytes of a file of behaviors/tests/fixtures.
std::string FixtureBytes(const std::string& name);

// A new record "Seek" whose motion turns toward or drives to an object (by name) or a colour
// (0x00BBGGRR; -1: none), stopping at `stop` in `unit`.
CBehavior TowardRecord(int moveType, const std::string& object, int colour, double stop, int unit);

// A set of `count` new records with their slots 0 to count - 1.
std::vector<CBehavior> NewSet(int count);

}  // namespace orvo::behaviors::testing
