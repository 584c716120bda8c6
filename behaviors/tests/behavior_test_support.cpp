/*
 * Gives tests a fixed starting point: a global environment installs StartMotionDefaults as the
 * source of motion defaults before the first test, and LogCapture collects log messages in memory.
 * The log hands its lines to ShowLogLine, which cuts off the time stamp so that tests compare the
 * message text alone. The remaining functions read fixture files and build ready-made records.
 */
#include "behaviors/tests/behavior_test_support.h"

#include <gtest/gtest.h>

namespace orvo::behaviors::testing {
namespace {

// Installs the start values as the motion defaults before any test runs.
class StartMotionDefaultsEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { SetBehaviorMotionDefaultsSource(&StartMotionDefaults); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new StartMotionDefaultsEnvironment);

// "MM/DD/YY hh:mm:ss.mmm "
constexpr std::size_t kTimeStampLength = 22;

}  // namespace

BehaviorMotionDefaults StartMotionDefaults() {
  BehaviorMotionDefaults values;
  values.angularFixed = 20;
  values.angularFaceColor = 10;
  values.angularDriveToColor = 20;
  values.angularFaceObject = 10;
  values.angularDriveToObject = 20;
  values.linearFixed = 20;
  values.linearDriveToColor = 20;
  values.linearDriveToObject = 20;
  values.powerStopped = 0;
  values.powerMoving = 60;
  values.bumpSensitivity = 50;
  values.avoidanceTolerance = 50;
  values.standoffDistance = 100;
  values.standoffColorPercentage = 50;
  return values;
}

LogCapture::LogCapture() {
  app::LogSetFile(m_dir.File("orvo.log"));
  app::LogSetWindow(this, &m_dispatcher);
  app::LogSetEnabled(true);
}

// Logging stops first, then the log lets go of this object, whose address would dangle after
// destruction.
LogCapture::~LogCapture() {
  app::LogSetEnabled(false);
  app::LogSetWindow(nullptr, nullptr);
  app::LogSetFile("");
}

void LogCapture::ShowLogLine(std::string_view line) {
  // A line shorter than the stamp is kept whole, because substr throws when its start lies past
  // the end; one of exactly 22 characters becomes empty.
  m_lines.emplace_back(line.size() >= kTimeStampLength ? line.substr(kTimeStampLength) : line);
}

std::string FixtureBytes(const std::string& name) {
  return platform::testing::ReadFileText(std::string(BEHAVIORS_FIXTURES_DIR) + "/" + name);
}

CBehavior TowardRecord(int moveType, const std::string& object, int colour, double stop, int unit) {
  CBehavior b;
  b.Name = "Seek";
  b.ActionMove = 1;
  b.MoveType = moveType;
  b.MoveTowardObjectName = object;
  b.MoveTowardColor = colour;
  b.MoveStopDistance = stop;
  b.MoveStopDistanceUnits = unit;
  return b;
}

// count must not be negative: the cast would turn -1 into a huge size.
std::vector<CBehavior> NewSet(int count) {
  std::vector<CBehavior> set(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) set[static_cast<std::size_t>(i)].m_slot = i;
  return set;
}

}  // namespace orvo::behaviors::testing
