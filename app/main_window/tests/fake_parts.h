/*
 * Implements the main window's part interfaces with objects that do no real work. The fakes hold
 * the journal by reference, so those built on one vector append to a single ordered list. Const
 * queries leave no entry: they answer from a public field or compute the answer from the slot
 * number. Position updates and relayed log lines are kept out of the journal too, in a counter and
 * a list of their own. FakeParts owns the journal and the fakes, and must outlive a dialog that
 * was given the result of All().
 */
#pragma once
// Stand-ins for the main window's components in tests: each call is written to one shared
// journal ("part.Method argument"), so that a test sees the order across all of them; the
// answers they give are plain fields a test sets.

#include <string>
#include <vector>

#include "app/main_window/main_window_parts.h"

namespace orvo::app::testing {

using PartJournal = std::vector<std::string>;

// One class stands for the pages whose values the dialog tests do not need. The name passed in,
// such as "camera", becomes the first half of the journal entry.
class FakePage : public SettingsPage {
 public:
  FakePage(PartJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
  void RegisterSettings(CSettingsRegistry& registry) override;

 protected:
  PartJournal& m_journal;
  std::string m_name;
};

// Registers RCType as the Remote Control page does.
class FakeRemoteControlPage final : public RemoteControlSettings {
 public:
  explicit FakeRemoteControlPage(PartJournal& journal) : m_journal(journal) {}
  void RegisterSettings(CSettingsRegistry& registry) override;
  int RCType() const override { return rcType; }
  // Written by the registry on load through the address given in RegisterSettings, or by a test
  // directly; RCType() cannot tell the two apart.
  int rcType = 0;

 private:
  PartJournal& m_journal;
};

// Registers EnableLogging and ShowLogWindow as the Log page does.
class FakeLogPage final : public LogSettings {
 public:
  explicit FakeLogPage(PartJournal& journal) : m_journal(journal) {}
  void RegisterSettings(CSettingsRegistry& registry) override;
  // The setting is an int because it is registered with RegisterInt; a value other than 0 counts
  // as on.
  bool EnableLogging() const override { return enableLogging != 0; }
  bool ShowLogWindow() const override { return showLogWindow != 0; }
  int enableLogging = 1;
  int showLogWindow = 1;

 private:
  PartJournal& m_journal;
};

class FakeVision final : public VisionPart {
 public:
  explicit FakeVision(PartJournal& journal) : m_journal(journal) {}
  bool ReadLibraryIndex(const std::string& indexFile) override;
  bool MoveLibraryIndexFrom(const std::string& settingsFile) override;
  void SetSearchParameters() override { m_journal.push_back("vision.SetSearchParameters"); }
  void MarkAllUntrained() override { m_journal.push_back("vision.MarkAllUntrained"); }
  void FillObjectNameCombo() override { m_journal.push_back("vision.FillObjectNameCombo"); }
  void LoadEngineAndOpenCameras(bool report) override;
  void CloseVisionCamera() override { m_journal.push_back("vision.CloseVisionCamera"); }
  void CloseObstacleCamera() override { m_journal.push_back("vision.CloseObstacleCamera"); }
  void UnloadRecognizer() override { m_journal.push_back("vision.UnloadRecognizer"); }
  void SetRecognitionOn(bool on) override { m_journal.push_back(on ? "vision.SetRecognitionOn 1" : "vision.SetRecognitionOn 0"); }
  // Set to false, this makes the dialog go on to MoveLibraryIndexFrom, whose answer is the next
  // field. The two together choose between an index in its own file and one still inside a
  // settings file.
  bool indexReadable = true;
  bool indexInSettingsFile = false;

 private:
  PartJournal& m_journal;
};

class FakeControlThread final : public ControlThreadPart {
 public:
  explicit FakeControlThread(PartJournal& journal) : m_journal(journal) {}
  void Start() override;
  void RequestQuitAndJoin() override;
  int running = 0;  // started and not yet joined

 private:
  PartJournal& m_journal;
};

class FakeIndicators final : public IndicatorPart {
 public:
  explicit FakeIndicators(PartJournal& journal) : m_journal(journal) {}
  // Counted instead of journaled because it runs on every timer tick; an entry here would break
  // the tests that expect an empty journal between the once-a-second calls.
  void UpdateRobotPosition() override { ++positionUpdates; }
  void UpdateBatteryStatus() override;
  bool OnArrowKey(int focusId, int key, bool pressed) override;
  void DriveButtonDown(int buttonId) override;
  void DriveButtonUp(int buttonId) override;
  void DriveFocusLost() override { m_journal.push_back("indicators.DriveFocusLost"); }
  void WindowDeactivated() override { m_journal.push_back("indicators.WindowDeactivated"); }
  int positionUpdates = 0;
  // The answer of OnArrowKey, which the dialog's own OnArrowKey passes on to its caller.
  bool takeArrowKeys = true;

 private:
  PartJournal& m_journal;
};

class FakeBehaviors final : public BehaviorPart {
 public:
  explicit FakeBehaviors(PartJournal& journal) : m_journal(journal) {}
  void FillEditorCombosAndStates() override { m_journal.push_back("behaviors.FillEditorCombosAndStates"); }
  void SelectBehavior(int slot) override;
  int SelectedBehavior() const override { return selected; }
  // The name is made from the slot number, so a tab label shows which slot it stands for: slot 16
  // gives "B16".
  std::string GetBehaviorName(int slot) const override { return std::string("B").append(std::to_string(slot)); }
  // Odd slots count as changed and even ones as default, so neighbouring tabs differ: 17 is marked
  // as used, 18 is not.
  bool DiffersFromDefault(int slot) const override { return slot % 2 == 1; }
  bool OnLButtonDown(int x, int y) override;
  int RunState() const override { return runState; }
  bool HasCurrentBehavior() const override { return hasCurrent; }
  void SequencingStep() override;
  void CheckAllCompleted() override { m_journal.push_back("behaviors.CheckAllCompleted"); }
  void Stop() override { m_journal.push_back("behaviors.Stop"); }
  bool QuerySaveBehaviors() override;
  void OpenBehaviorFile(const std::string& path) override;
  // No slot is selected until SelectBehavior() runs; the dialog selects slot 0 while it
  // initialises.
  int selected = -1;
  // The tests use 0 for stopped, 1 for trying and 3 for running; the dialog's once-a-second work
  // depends on it.
  int runState = 0;
  bool hasCurrent = false;
  bool saveAnswer = true;  // false: the question was answered Cancel

 private:
  PartJournal& m_journal;
};

class FakeSound final : public SoundPart {
 public:
  explicit FakeSound(PartJournal& journal) : m_journal(journal) {}
  void OpenOutput() override { m_journal.push_back("sound.OpenOutput"); }
  void CloseOutput() override { m_journal.push_back("sound.CloseOutput"); }

 private:
  PartJournal& m_journal;
};

class FakeSpeech final : public SpeechPart {
 public:
  explicit FakeSpeech(PartJournal& journal) : m_journal(journal) {}
  void CreateResultsWindow() override { m_journal.push_back("speech.CreateResultsWindow"); }
  void StopRecognition() override { m_journal.push_back("speech.StopRecognition"); }
  void DestroyResultsWindow() override { m_journal.push_back("speech.DestroyResultsWindow"); }

 private:
  PartJournal& m_journal;
};

class FakeEmail final : public EmailPart {
 public:
  explicit FakeEmail(PartJournal& journal) : m_journal(journal) {}
  bool ReceivingConfigured() const override { return configured; }
  bool HasNewMail() const override { return newMail; }
  void CheckIncomingEmail() override { m_journal.push_back("email.CheckIncomingEmail"); }
  void ReportReceiveError() override { m_journal.push_back("email.ReportReceiveError"); }
  void Stop() override { m_journal.push_back("email.Stop"); }
  bool configured = false;
  // Read once a second while behaviours run and email is configured: true leads to
  // CheckIncomingEmail, false to ReportReceiveError.
  bool newMail = false;

 private:
  PartJournal& m_journal;
};

class FakeTimeTriggers final : public TimeTriggerPart {
 public:
  explicit FakeTimeTriggers(PartJournal& journal) : m_journal(journal) {}
  bool Scheduled() const override { return scheduled; }
  void CheckTimeTriggers() override { m_journal.push_back("time.CheckTimeTriggers"); }
  void Clear() override { m_journal.push_back("time.Clear"); }
  // With true the dialog's once-a-second work ends in CheckTimeTriggers, with false in
  // CheckAllCompleted.
  bool scheduled = false;

 private:
  PartJournal& m_journal;
};

class FakeRemoteControl final : public RemoteControlPart {
 public:
  explicit FakeRemoteControl(PartJournal& journal) : m_journal(journal) {}
  void ConnectRemoteControl(bool report) override;
  bool IsEstablishedClient() const override { return establishedClient; }
  bool IsApiClientLoggedIn() const override { return apiClient; }
  void SendRobotSettings(const CSettingsRegistry& robotSettings) override;
  // Log lines get a list of their own, since a line logged at some point would otherwise land
  // between the journal entries whose exact order the tests compare.
  void RelayLogLine(const std::string& line) override { relayed.push_back(line); }
  void Shutdown() override { m_journal.push_back("remote.Shutdown"); }
  bool establishedClient = false;
  bool apiClient = false;
  std::vector<std::string> relayed;

 private:
  PartJournal& m_journal;
};

// Every part, wired together.
struct FakeParts {
  // Must stay the first member: the fakes below bind a reference to it, so it has to be built
  // before them and destroyed after them. A copy of FakeParts would still write to the journal of
  // the original, because copying keeps the references.
  PartJournal journal;
  FakePage sight{journal, "sight"}, camera{journal, "camera"}, sound{journal, "sound"};
  FakeRemoteControlPage remotePage{journal};
  FakePage email{journal, "email"}, motion{journal, "motion"}, avoidance{journal, "avoidance"};
  FakeLogPage logPage{journal};
  FakePage about{journal, "about"};
  FakeVision vision{journal};
  FakeControlThread controlThread{journal};
  FakeIndicators indicators{journal};
  FakeBehaviors behaviors{journal};
  FakeSound soundOut{journal};
  FakeSpeech speech{journal};
  FakeEmail emailPart{journal};
  FakeTimeTriggers timeTriggers{journal};
  FakeRemoteControl remote{journal};

  // The pointers returned lead into this object and pass on no ownership. Calling it again gives
  // the same parts, so a test can build several dialogs on one set.
  MainWindowParts All();
};

}  // namespace orvo::app::testing
