#pragma once
// The run engine over the behaviour set on the main window's recorded controls, with a scripted
// motion action, the vision side recorded, a virtual wall clock at 12:00:00 and the
// application log captured. The other subsystems are the engine's defaults (not built), unless
// a test says otherwise; the remote side is a switchable recorder.

#include <filesystem>
#include <string>
#include <vector>

#include "app/camera/detection_event.h"
#include "behaviors/behavior_types.h"
#include "behaviors/run_engine.h"
#include "behaviors/tests/behavior_set_fixture.h"
#include "platform/clock.h"

namespace orvo::behaviors::testing {

constexpr int kTestFrameWidth = 320;
constexpr int kTestFrameHeight = 240;
constexpr int kRed = 0x0000FF;

// A motion action whose start status and end the test decides.
class ScriptedMotion final : public BehaviorMotion {
 public:
  bool IsDone() override { return m_bDone; }
  void Stop() override {
    m_bDone = true;
    ++stops;
  }
  int StartBehaviorMotion(const CBehavior& record, int frameWidth, int frameHeight) override {
    started.push_back(record.m_slot);
    frameSizes.push_back({frameWidth, frameHeight});
    if (nextStatus == 8) {
      m_bDone = false;
      m_result.store(0);
      m_bStarted.store(true);
    }
    return nextStatus;
  }
  void UpdateObjectTarget(const char* objectName, int x, int frameWidth, double distanceCm) override {
    objectFeeds.push_back({objectName, x, frameWidth, distanceCm});
  }
  // The running motion ends with `result` (1 success, 0 failure).
  void Finish(int result) {
    m_result.store(result);
    m_bDone = true;
  }

  struct Feed {
    std::string name;
    int x = 0;
    int frameWidth = 0;
    double distanceCm = 0.0;
  };
  int nextStatus = 8;
  std::vector<int> started;  // the slots whose motion was started
  std::vector<std::pair<int, int>> frameSizes;
  std::vector<Feed> objectFeeds;
  int stops = 0;

 private:
  bool m_bDone = true;
};

class RecordedVision final : public RunEngineVision {
 public:
  int FrameWidth() const override { return kTestFrameWidth; }
  int FrameHeight() const override { return kTestFrameHeight; }
  void SetColorTargets(std::vector<app::ColorTarget> targets) override { colors = std::move(targets); }
  void SetMotionTargets(std::vector<app::MotionTarget> targets) override {
    motions = std::move(targets);
    ++motionResets;
  }
  std::vector<app::ColorTarget> colors;
  std::vector<app::MotionTarget> motions;
  int motionResets = 0;
};

class RecordedRemote final : public RunEngineRemote {
 public:
  bool ConnectedToRobot() const override { return false; }
  bool ControllerConnected() const override { return controller; }
  bool ApiClientLoggedIn() const override { return apiClient; }
  bool ApiSensesObjects() const override { return apiObjects; }
  void SendApiEvent(const std::string& line) override { apiEvents.push_back(line); }
  void SendTryItDone() override { sent.push_back("try it done"); }
  void SendBehaviorsCompleted() override { sent.push_back("completed"); }
  void SendStop() override { sent.push_back("stop"); }
  void DisarmWatchdog() override { ++watchdogDisarms; }
  bool SendBehaviors(const std::string& path, bool run, int slot) override;

  bool controller = false;
  bool apiClient = false;
  bool apiObjects = false;
  std::vector<std::string> apiEvents;
  std::vector<std::string> sent;
  int watchdogDisarms = 0;
  bool sendFails = false;
};

// The engine's environment of the tests: no distances, no library change, recognition on.
RunEngineEnvironment TestRunEngineEnvironment(CBehaviorSet& set, app::Prompts& prompts,
                                              const app::CObjectLibrary& library, const platform::WallClock& clock,
                                              RunEngineVision& vision,
                                              std::function<void(bool)> setRecognitionRequired = [](bool) {});

class RunEngineTest : public BehaviorSetTest {
 protected:
  RunEngineTest();

  // Puts the record into its slot (and into the editor when that slot is shown).
  void Put(int slot, CBehavior record);
  // Records: a colour or object seen -> a fixed move; a sequence step after `after`.
  static CBehavior Seeing(int sightType);
  static CBehavior SeeColor(int colour = kRed);
  static CBehavior SeeObject(const std::string& name);
  static CBehavior After(int after);
  static CBehavior WithoutAction(CBehavior record);
  static void AddMove(CBehavior& record);

  // Detection events as the vision thread makes them; object events for "cup" (entry 0, tag 1)
  // and "ball" (entry 1, tag 0) with their outline around (cx, cy).
  static app::DetectionEvent ColorEvent(int slot);
  static app::DetectionEvent ObjectEvent(int tag, int matched, int total, int cx = 100, int cy = 80);

  void Frame(std::vector<app::DetectionEvent> events) { engine.OnVisionFrame(events); }
  bool Logged(const std::string& line) const;
  std::vector<std::string> LoggedSince(std::size_t first) const;

  LogCapture log;
  platform::VirtualClock clock;
  ScriptedMotion motion;
  RecordedVision vision;
  RecordedRemote remote;
  std::vector<bool> recognitionRequired;
  CRunEngine engine;
};

}  // namespace orvo::behaviors::testing
