/*
 * Builds the run engine on recorders and a virtual clock, and supplies the records and detection
 * events that tests feed it. A test puts records into slots, starts the engine and passes it
 * frames, then reads the outcome from the motion, vision and remote recorders or from the captured
 * log.
 */
#include "behaviors/tests/run_engine_fixture.h"

#include <algorithm>

#include "behaviors/distance_unit.h"

namespace orvo::behaviors::testing {

// Whether the file exists is noted during the call, because tests expect it to be gone afterwards.
// A failing send is recorded too: slot 0 without run gives "file, try 0".
bool RecordedRemote::SendBehaviors(const std::string& path, bool run, int slot) {
  const bool written = std::filesystem::exists(path);
  sent.push_back(std::string(written ? "file, " : "no file, ") + (run ? "run" : "try " + std::to_string(slot)));
  return !sendFails;
}

// The library is kept by address, so it must outlive the environment.
RunEngineEnvironment TestRunEngineEnvironment(CBehaviorSet& set, app::Prompts& prompts,
                                              const app::CObjectLibrary& library, const platform::WallClock& clock,
                                              RunEngineVision& vision, std::function<void(bool)> setRecognitionRequired) {
  return RunEngineEnvironment{
      .behaviors = set,
      .prompts = prompts,
      .clock = clock,
      .vision = vision,
      .library = &library,
      .distance = [](const app::CObjectLibraryEntry*, int) { return 0.0f; },
      .libraryChanging = [] { return false; },
      .recognitionOn = [] { return true; },
      .setRecognitionRequired = std::move(setRecognitionRequired),
  };
}

// The engine is the last member declared, so the recorders handed to it here are already
// constructed.
RunEngineTest::RunEngineTest()
    : engine(TestRunEngineEnvironment(set, prompts, library, clock, vision,
                                      [this](bool required) { recognitionRequired.push_back(required); }),
             &motion, nullptr, &remote) {
  clock.SetLocalTime({2026, 1, 1, 12, 0, 0, 0, 60});
  set.AttachRunEngine(&engine);
  engine.AttachWindow(&window);
}

// The selected slot is also shown in the editor, so that the controls and the stored record agree.
void RunEngineTest::Put(int slot, CBehavior record) {
  set.Behavior(slot) = record;
  if (set.SelectedBehavior() == slot) set.ShowInEditor(set.Behavior(slot));
}

// Gives the record a complete action; a move without a type is refused as incomplete.
void RunEngineTest::AddMove(CBehavior& record) {
  record.ActionMove = 1;
  record.MoveType = MOVE_FIXED;
  record.MoveDirection = DIRECTION_FORWARD;
  record.MoveDistance = 10;
  record.MoveDistanceUnits = UNIT_CENTIMETERS;
}

CBehavior RunEngineTest::Seeing(int sightType) {
  CBehavior record;
  record.ConditionSight = 1;
  record.SightType = sightType;
  AddMove(record);
  return record;
}

CBehavior RunEngineTest::SeeColor(int colour) {
  CBehavior record = Seeing(SIGHT_COLOR);
  record.SightColor = colour;
  return record;
}

CBehavior RunEngineTest::SeeObject(const std::string& name) {
  CBehavior record = Seeing(SIGHT_OBJECT);
  record.SightObjectName = name;
  return record;
}

// Has no sight condition, so the slot is never armed and starts only through the sequence.
CBehavior RunEngineTest::After(int after) {
  CBehavior record;
  record.ConditionSequence = 1;
  record.SequenceAfter = after;
  AddMove(record);
  return record;
}

CBehavior RunEngineTest::WithoutAction(CBehavior record) {
  record.ActionMove = 0;
  return record;
}

app::DetectionEvent RunEngineTest::ColorEvent(int slot) { return app::DetectionEvent::Color(slot, {10, 60, 30, 40, 20, 50}); }

// Corner i goes into words 4 + 2i (x) and 5 + 2i (y). Around (100, 80) the first corner is (80,
// 70) in words 4 and 5, the last (80, 90) in words 10 and 11.
app::DetectionEvent RunEngineTest::ObjectEvent(int tag, int matched, int total, int cx, int cy) {
  app::DetectionEvent event = app::DetectionEvent::Object(tag, matched, total);
  const int corners[4][2] = {{cx - 20, cy - 10}, {cx + 20, cy - 10}, {cx + 20, cy + 10}, {cx - 20, cy + 10}};
  for (int i = 0; i < 4; ++i) {
    event.words[static_cast<std::size_t>(4 + 2 * i)] = corners[i][0];
    event.words[static_cast<std::size_t>(5 + 2 * i)] = corners[i][1];
  }
  return event;
}

bool RunEngineTest::Logged(const std::string& line) const {
  const auto lines = log.Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Pass the line count taken before a step to get only what it logged; a count at or past the end
// gives an empty list.
std::vector<std::string> RunEngineTest::LoggedSince(std::size_t first) const {
  const auto lines = log.Lines();
  return first < lines.size() ? std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end())
                              : std::vector<std::string>();
}

}  // namespace orvo::behaviors::testing
