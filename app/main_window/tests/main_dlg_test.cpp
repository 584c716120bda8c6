/*
 * Drives a real CMainDlg through its life against fake parts, a recording control host, scripted
 * prompts and a folder of its own. A test builds the dialog with Build() or Started(), calls its
 * handlers or advances the host's clock, and then compares the parts' journal, the host's state
 * and the text of the settings and log files. The order of calls matters: OnInitDialog() comes
 * first, the first OnPaint() runs the start-up, and OnDestroy() ends it all. The settings path and
 * the log are process-wide, so the fixture resets them after each test.
 */
#include "app/main_window/main_dlg.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "app/app_log.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/main_window_layout.h"
#include "app/main_window/skin_geometry.h"
#include "app/main_window/tests/fake_parts.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "platform/plain_loop_dispatcher.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;
using testing::FakeParts;
using testing::PartJournal;
using testing::RecordingControlHost;
using testing::ScriptedPrompts;

// A successful stat() is enough, so directories count as well as files; the migration test uses it
// for the "objects" and "behaviors" folders.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The entries of `journal` that start with one of the prefixes, in order.
std::vector<std::string> Only(const PartJournal& journal, std::initializer_list<std::string> prefixes) {
  std::vector<std::string> kept;
  for (const std::string& entry : journal) {
    for (const std::string& prefix : prefixes) {
      // Searching backwards from position 0 can match at the start alone, which makes this a
      // prefix test. The dot in a prefix matters: "remote." keeps "remote.Shutdown" but not
      // "remoteControl.RegisterSettings".
      if (entry.rfind(prefix, 0) == 0) {
        kept.push_back(entry);
        // Stops at the first match, so an entry that fits two prefixes is kept once.
        break;
      }
    }
  }
  return kept;
}

class MainDlgTest : public ::testing::Test {
 protected:
  MainDlgTest() : m_host(MainWindowLayout()) {}
  ~MainDlgTest() override {
    // The dialog goes first, while the log and the settings path it may still use are in place.
    // The calls after it clear process-wide state that would otherwise carry this test's folder
    // into the next one.
    m_dialog.reset();
    CSetting::SetIniFile("", "");
    LogSetEnabled(false);
    LogSetFile("");
  }

  // The word "unset" stands for the test's own folder, which leaves "" free to mean a program
  // folder that could not be found. With withParts false the dialog gets an empty MainWindowParts.
  // A second call replaces the dialog: the new one is constructed before the old one is destroyed.
  CMainDlg& Build(std::string commandLineFile = {}, bool withParts = true,
                  std::string folder = "unset") {
    MainDlgEnvironment environment{m_host, m_host, m_prompts, m_dispatcher,
                                   folder == "unset" ? m_folder.Path() : folder, false};
    m_dialog = std::make_unique<CMainDlg>(environment, withParts ? m_parts.All() : MainWindowParts{},
                                          std::move(commandLineFile));
    // The callbacks capture the fixture and look up m_dialog when they run, so they follow the
    // dialog built last. The host's clock must not be advanced with the timer running after
    // m_dialog was reset, as the pointer is null then.
    m_host.SetTimerTarget([this](int id) { m_dialog->OnTimer(id); });
    // Ending the dialog destroys it at once, so a test that sends kClose sees the whole tear-down
    // inside that one call.
    m_host.SetEndDialogAction([this](int) { m_dialog->OnDestroy(); });
    return *m_dialog;
  }

  // Initialised and painted once, the journal emptied.
  CMainDlg& Started() {
    CMainDlg& dialog = Build();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a reference.
    EXPECT_TRUE(dialog.OnInitDialog());
    dialog.OnPaint();
    m_parts.journal.clear();
    m_host.ClearJournal();
    return dialog;
  }

  TempDir m_folder;
  FakeParts m_parts;
  RecordingControlHost m_host;
  ScriptedPrompts m_prompts;
  platform::PlainLoopDispatcher m_dispatcher;
  // Declared last so that it is destroyed first; the dialog holds on to the host, the prompts, the
  // dispatcher and the parts above.
  std::unique_ptr<CMainDlg> m_dialog;
};

// The second argument decides about saving. Off is saved and on is not, so at the end the dialog
// says on while the file still holds RecognitionEnabled=0.
TEST_F(MainDlgTest, RecognitionButtonReachesTheVisionCameraThread) {
  CMainDlg& dialog = Started();
  dialog.SetRecognitionOn(false, true);
  dialog.SetRecognitionOn(true, false);
  EXPECT_EQ(Only(m_parts.journal, {"vision.SetRecognitionOn"}),
            (PartJournal{"vision.SetRecognitionOn 0", "vision.SetRecognitionOn 1"}));
  EXPECT_TRUE(dialog.RecognitionOn());
  EXPECT_NE(ReadFileText(m_folder.File("orvo.ini")).find("RecognitionEnabled=0\r\n"), std::string::npos);
}

TEST_F(MainDlgTest, OlderSettingsFileIsMigratedDuringInitialisationAndTheStartUpRunsAtFirstPaint) {
  const std::string older = m_folder.File("kelvVision.ini");
  // The older file has its own section name and bare \n line ends. The checks on the new file look
  // for \r\n, so they pass on text written anew, not on a plain copy. EmailPollInterval is
  // registered by no fake page and stands for the keys that must be carried over unseen.
  const std::string olderText =
      "[kelvVision]\nRecognitionPlaySound=0\nEmailPollInterval=9\nShowLogWindow=0\n"
      "[Camera Device Map]\nCount=1\nDevice0=usb-1\nName0=Front\n"
      "[ImageLibrary]\nEntryCount=0\n";
  WriteFileText(older, olderText);
  // The index cannot be read from its own file but is found in the settings file, which sends the
  // dialog down the path that moves it.
  m_parts.vision.indexReadable = false;
  m_parts.vision.indexInSettingsFile = true;
  CMainDlg& dialog = Build("/home/user/patrol.rbt");

  ASSERT_TRUE(dialog.OnInitDialog());
  const std::string index = m_folder.File("objects/orvolib.ini");
  // Compares the whole journal, so an added, missing or reordered call fails. The about page is
  // among the parts but gets no RegisterSettings call.
  EXPECT_EQ(m_parts.journal, (PartJournal{
      "sight.RegisterSettings", "camera.RegisterSettings", "sound.RegisterSettings",
      "remoteControl.RegisterSettings", "email.RegisterSettings", "motion.RegisterSettings",
      "avoidance.RegisterSettings", "log.RegisterSettings",
      "remote.ConnectRemoteControl 0",  // a robot's servers before anything that may ask the user
      "speech.CreateResultsWindow",
      "vision.ReadLibraryIndex " + index,
      "vision.MoveLibraryIndexFrom " + older,
      "vision.SetSearchParameters", "vision.FillObjectNameCombo",
      "behaviors.FillEditorCombosAndStates",
      "behaviors.SelectBehavior 0"}));

  // The settings came from the older file.
  EXPECT_FALSE(dialog.SoundOn());
  EXPECT_TRUE(m_host.GetCheck(ids::kSoundToggle));  // shown pressed: sound is off
  EXPECT_FALSE(m_host.GetCheck(ids::kRecognitionToggle));
  EXPECT_FALSE(m_host.IsVisible(ids::kLogList));    // ShowLogWindow 0
  EXPECT_EQ(m_host.Title(), "Orvodesk - [Untitled]");
  EXPECT_EQ(m_host.GetText(ids::kPositionX), "0.0");
  EXPECT_EQ(m_host.GetText(ids::kPositionY), "0.0");
  // With no behavior file remembered, the dialog falls back to a pattern in the program folder.
  EXPECT_EQ(dialog.LastBehaviorFileName(), m_folder.Path() + "/*.rbt");
  EXPECT_TRUE(m_host.IsTimerRunning(CMainDlg::kTimerId));
  EXPECT_TRUE(Exists(m_folder.File("objects")));
  EXPECT_TRUE(Exists(m_folder.File("behaviors")));

  // ... and moved to the new file: every key (also those of pages not registered here), the
  // cameras; the library index, now in its own file, is dropped; the older file stays.
  const std::string moved = ReadFileText(m_folder.File("orvo.ini"));
  EXPECT_NE(moved.find("[orvo]\r\n"), std::string::npos);
  EXPECT_NE(moved.find("RecognitionPlaySound=0\r\n"), std::string::npos);
  EXPECT_NE(moved.find("RecognitionEnabled=1\r\n"), std::string::npos);
  EXPECT_NE(moved.find("EmailPollInterval=9\r\n"), std::string::npos);
  EXPECT_NE(moved.find("Name0=Front\r\n"), std::string::npos);
  EXPECT_EQ(moved.find("ImageLibrary"), std::string::npos);
  EXPECT_EQ(ReadFileText(older), olderText);
  EXPECT_EQ(dialog.SettingsFile(), m_folder.File("orvo.ini"));
  EXPECT_EQ(CSetting::IniFile().path, m_folder.File("orvo.ini"));

  // First paint: control thread, engine and cameras, sound, the file.
  m_parts.journal.clear();
  dialog.OnPaint();
  EXPECT_EQ(m_parts.journal, (PartJournal{
      "controlThread.Start", "vision.LoadEngineAndOpenCameras 1", "sound.OpenOutput",
      "behaviors.OpenBehaviorFile /home/user/patrol.rbt"}));
  m_parts.journal.clear();
  dialog.OnPaint();  // later paints start nothing
  EXPECT_TRUE(m_parts.journal.empty());
  EXPECT_TRUE(m_prompts.Boxes().empty());
  EXPECT_TRUE(m_host.UnknownIds().empty());
}

// RCType 2 makes this copy the controlling side. The file holds an ImageLibrary section on
// purpose, so a dialog that wrongly looked for an index would have something to move. Its bare \n
// line ends would turn into \r\n if the settings were saved, which the last comparison would
// catch.
TEST_F(MainDlgTest, ControllingPcReadsNoLibraryAndStartsNoVisionOrControlThread) {
  WriteFileText(m_folder.File("orvo.ini"), "[orvo]\nRCType=2\n[ImageLibrary]\nEntryCount=0\n");
  CMainDlg& dialog = Build();
  ASSERT_TRUE(dialog.OnInitDialog());
  EXPECT_EQ(dialog.RCType(), 2);
  EXPECT_TRUE(Only(m_parts.journal, {"remote."}).empty()) << "it connects with its dialog at the first paint";
  dialog.OnPaint();
  // The journal was not cleared after OnInitDialog(), so this covers initialisation and first
  // paint together.
  for (const std::string& entry : m_parts.journal) {
    EXPECT_EQ(entry.find("ReadLibraryIndex"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("MoveLibraryIndexFrom"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("controlThread"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("LoadEngineAndOpenCameras"), std::string::npos) << entry;
  }
  EXPECT_EQ(Only(m_parts.journal, {"sound.Open", "remote."}),
            (PartJournal{"sound.OpenOutput", "remote.ConnectRemoteControl 0"}));
  // Nothing to migrate or move: the settings file is left as it was.
  EXPECT_EQ(ReadFileText(m_folder.File("orvo.ini")), "[orvo]\nRCType=2\n[ImageLibrary]\nEntryCount=0\n");
}

// Here the index sits in the current settings file, so the move names orvo.ini as its source.
// MarkAllUntrained is expected because of TrainingReduceSize=0; the migration test has no such key
// and no such call. It must come after the index is in and before the name list is filled.
TEST_F(MainDlgTest, IndexLeftInsideTheNewSettingsFileMovesOutAndTheTrainingFlagsRetrain) {
  WriteFileText(m_folder.File("orvo.ini"),
                "[orvo]\nTrainingReduceSize=0\nCameraName=Hall\n[ImageLibrary]\nEntryCount=0\n");
  m_parts.vision.indexReadable = false;
  m_parts.vision.indexInSettingsFile = true;
  ASSERT_TRUE(Build().OnInitDialog());
  EXPECT_EQ(Only(m_parts.journal, {"vision."}),
            (PartJournal{"vision.ReadLibraryIndex " + m_folder.File("objects/orvolib.ini"),
                         "vision.MoveLibraryIndexFrom " + m_folder.File("orvo.ini"),
                         "vision.SetSearchParameters", "vision.MarkAllUntrained",
                         "vision.FillObjectNameCombo"}));
  const std::string text = ReadFileText(m_folder.File("orvo.ini"));
  EXPECT_EQ(text.find("ImageLibrary"), std::string::npos);
  EXPECT_NE(text.find("CameraName=Hall\r\n"), std::string::npos);  // no page holds it yet
  EXPECT_NE(text.find("TrainingReduceSize=0\r\n"), std::string::npos);
}

TEST_F(MainDlgTest, WithoutItsComponentsTheWindowStillStartsAndEnds) {
  CMainDlg& dialog = Build({}, false);
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.OnPaint();
  // Twenty ticks of 100 ms, so the once-a-second work also runs twice with no part to call.
  m_host.AdvanceMs(2000);
  // Without a behavior part the names are numbered from 1, so tab 0 reads "Behavior 1"; with the
  // fake it would read "B0".
  EXPECT_EQ(dialog.TabLabels()[0].text, "Behavior 1");
  EXPECT_EQ(dialog.TabLabels()[7].text, "Behavior 8");
  EXPECT_EQ(dialog.OnCopyData(0, "/tmp/a.rbt"), 0);  // nothing to open it into
  dialog.OnCommand(ids::kClose);
  EXPECT_EQ(m_host.EndResult(), 0);
  EXPECT_TRUE(dialog.IsDestroyed());
  EXPECT_FALSE(m_host.IsTimerRunning(CMainDlg::kTimerId));
  EXPECT_TRUE(m_host.UnknownIds().empty());
}

TEST_F(MainDlgTest, LastBehaviorFileIsSavedToTheSettingsFileWhenItChanges) {
  CMainDlg& dialog = Build({}, false);
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.SetLastBehaviorFileName(m_folder.File("behaviors/patrol.rbt"));
  EXPECT_EQ(dialog.LastBehaviorFileName(), m_folder.File("behaviors/patrol.rbt"));
  // Read while the dialog is still alive, so the name must have been written by the setter and not
  // on closing.
  EXPECT_NE(ReadFileText(m_folder.File("orvo.ini")).find("LastBehaviorFileName=" + m_folder.File("behaviors/patrol.rbt")),
            std::string::npos);
  dialog.OnDestroy();
}

// The second argument again decides about saving: the first call changes the value in memory
// alone, and the same value with true then reaches the file. Before either call the answer is -1.
TEST_F(MainDlgTest, PreferredDistanceUnitsIsWrittenOnlyWhenSaved) {
  CMainDlg& dialog = Build({}, false);
  ASSERT_TRUE(dialog.OnInitDialog());
  EXPECT_EQ(dialog.PreferredDistanceUnits(), -1);
  dialog.SetPreferredDistanceUnits(2, false);
  EXPECT_EQ(dialog.PreferredDistanceUnits(), 2);
  EXPECT_EQ(ReadFileText(m_folder.File("orvo.ini")).find("PreferredDistanceUnits=2"), std::string::npos);
  dialog.SetPreferredDistanceUnits(2, true);
  EXPECT_NE(ReadFileText(m_folder.File("orvo.ini")).find("PreferredDistanceUnits=2"), std::string::npos);
  dialog.OnDestroy();
}

TEST_F(MainDlgTest, MissingProgramFolderEndsTheDialog) {
  CMainDlg& dialog = Build({}, true, "");
  EXPECT_FALSE(dialog.OnInitDialog());
  // ASSERT, because the next lines index the first box and must not run on an empty list.
  ASSERT_EQ(m_prompts.Boxes().size(), 1u);
  EXPECT_EQ(m_prompts.Boxes()[0].text, "Can't get path.");
  EXPECT_EQ(m_prompts.Boxes()[0].icon, PromptIcon::Stop);
  EXPECT_EQ(m_host.EndResult(), 0);
  // A paint can still arrive after a failed initialisation; it must not start the control thread.
  dialog.OnPaint();
  EXPECT_TRUE(Only(m_parts.journal, {"controlThread.Start"}).empty());
}

TEST_F(MainDlgTest, TimerReadsThePoseEveryTickAndDoesTheRestEveryTenth) {
  Started();
  // Trying adds SequencingStep to the once-a-second calls without bringing in email or time
  // triggers, so the expected journal stays at two entries.
  m_parts.behaviors.runState = 1;  // trying
  m_host.AdvanceMs(99);
  EXPECT_EQ(m_parts.indicators.positionUpdates, 0);
  // Ticks 0 to 24 of the window's life (2.5 s): the once-a-second work on ticks 0, 10 and 20.
  std::vector<int> secondTicks;
  for (int tick = 0; tick < 25; ++tick) {
    m_parts.journal.clear();
    // The 99 ms above plus 1 ms make the first 100 ms tick; from there each step is one full
    // period, up to 2500 ms.
    m_host.AdvanceMs(tick == 0 ? 1 : 100);
    EXPECT_EQ(m_parts.indicators.positionUpdates, tick + 1);
    if (!m_parts.journal.empty()) {
      EXPECT_EQ(m_parts.journal, (PartJournal{"indicators.UpdateBatteryStatus", "behaviors.SequencingStep"}));
      secondTicks.push_back(tick);
    }
  }
  EXPECT_EQ(secondTicks, (std::vector<int>{0, 10, 20}));
}

TEST_F(MainDlgTest, OnceASecondTheRunningBehavioursCheckEmailAndTimeTriggers) {
  struct Case {
    const char* name;
    int runState;
    bool hasCurrent, apiClient, remoteClient, emailConfigured, newMail, timeScheduled;
    PartJournal expected;
  };
  // The rows follow the decisions in order. Stopped, a logged-in program or a remote client leaves
  // the battery update alone, even in run state 3. Trying, or a behavior that is current, adds the
  // sequencing step and ends there. Otherwise email comes next if it is configured, and last
  // either the time triggers or the check for completion, depending on timeScheduled.
  const Case cases[] = {
      {"stopped", 0, false, false, false, true, true, true, {"indicators.UpdateBatteryStatus"}},
      {"program logged in", 3, false, true, false, true, true, true, {"indicators.UpdateBatteryStatus"}},
      {"remote client", 3, false, false, true, true, true, true, {"indicators.UpdateBatteryStatus"}},
      {"trying", 1, false, false, false, true, true, true,
       {"indicators.UpdateBatteryStatus", "behaviors.SequencingStep"}},
      {"running, one current", 3, true, false, false, true, true, true,
       {"indicators.UpdateBatteryStatus", "behaviors.SequencingStep"}},
      {"running, new mail, triggers", 3, false, false, false, true, true, true,
       {"indicators.UpdateBatteryStatus", "behaviors.SequencingStep", "email.CheckIncomingEmail",
        "time.CheckTimeTriggers"}},
      {"running, no new mail", 3, false, false, false, true, false, false,
       {"indicators.UpdateBatteryStatus", "behaviors.SequencingStep", "email.ReportReceiveError",
        "behaviors.CheckAllCompleted"}},
      {"running, no email", 3, false, false, false, false, true, false,
       {"indicators.UpdateBatteryStatus", "behaviors.SequencingStep", "behaviors.CheckAllCompleted"}},
  };
  CMainDlg& dialog = Started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_parts.behaviors.runState = c.runState;
    m_parts.behaviors.hasCurrent = c.hasCurrent;
    m_parts.remote.apiClient = c.apiClient;
    m_parts.remote.establishedClient = c.remoteClient;
    m_parts.emailPart.configured = c.emailConfigured;
    m_parts.emailPart.newMail = c.newMail;
    m_parts.timeTriggers.scheduled = c.timeScheduled;
    m_parts.journal.clear();
    // Ten ticks span one full second wherever the dialog's tick counter stands, so each row sees
    // the once-a-second work exactly once although all rows share one dialog.
    for (int tick = 0; tick < 10; ++tick) dialog.OnTimer(CMainDlg::kTimerId);
    EXPECT_EQ(m_parts.journal, c.expected);
  }
}

// Closing has two halves: stop and ask, then tear down. Cancel ends it after the question, with
// the behaviors already stopped but the window and its timer alive. In the second half the cameras
// close before the recognizer is unloaded, and the control thread is joined last.
TEST_F(MainDlgTest, CloseStopsAsksThenDestroysInOrderAndJoinsTheControlThreadOnce) {
  CMainDlg& dialog = Started();
  m_parts.behaviors.saveAnswer = false;  // Cancel keeps the window open
  dialog.OnCommand(ids::kClose);
  EXPECT_EQ(m_parts.journal, (PartJournal{"behaviors.Stop", "behaviors.QuerySaveBehaviors"}));
  EXPECT_FALSE(m_host.EndResult());
  EXPECT_TRUE(m_host.IsTimerRunning(CMainDlg::kTimerId));

  m_parts.journal.clear();
  m_parts.behaviors.saveAnswer = true;
  dialog.OnClose();  // the system's close command
  EXPECT_EQ(m_host.EndResult(), 0);
  EXPECT_EQ(m_parts.journal, (PartJournal{
      "behaviors.Stop", "behaviors.QuerySaveBehaviors",
      "remote.Shutdown", "vision.CloseVisionCamera", "vision.CloseObstacleCamera",
      "sound.CloseOutput", "vision.UnloadRecognizer", "speech.StopRecognition",
      "speech.DestroyResultsWindow", "email.Stop", "time.Clear",
      "controlThread.RequestQuitAndJoin"}));
  EXPECT_FALSE(m_host.IsTimerRunning(CMainDlg::kTimerId));
  EXPECT_EQ(m_parts.controlThread.running, 0);

  // The log no longer reaches the window; nothing runs after the destruction.
  const std::size_t lines = dialog.LogLines().Lines().size();
  LogPrintf("after the end");
  EXPECT_EQ(dialog.LogLines().Lines().size(), lines);
  m_parts.journal.clear();
  // These calls and the destructor must all do nothing now. A second join would take running to
  // -1, which the last check would show. After the reset, dialog refers to a deleted object, so
  // what follows reads the fixture's members alone.
  dialog.OnDestroy();
  dialog.OnTimer(CMainDlg::kTimerId);
  dialog.StartVision(true);
  m_dialog.reset();
  EXPECT_TRUE(m_parts.journal.empty());
  EXPECT_EQ(m_parts.controlThread.running, 0);
}

// Three ways through the window's life, each on a newly built dialog but with the same parts. The
// running count therefore carries over from block to block, and each has to leave it at 0 for the
// next one.
TEST_F(MainDlgTest, NoThreadIsLeftRunningOnAnyPathOfTheWindowsLife) {
  {
    SCOPED_TRACE("destroyed before the first paint: the start-up never runs");
    CMainDlg& dialog = Build();
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.OnCommand(ids::kClose);
    // A paint after the destruction must not run the start-up that was still pending.
    dialog.OnPaint();
    EXPECT_TRUE(Only(m_parts.journal, {"controlThread", "vision.Load"}).empty());
  }
  {
    SCOPED_TRACE("the view went away without destroying the window");
    m_parts.journal.clear();
    CMainDlg& dialog = Build();
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.OnPaint();
    EXPECT_EQ(m_parts.controlThread.running, 1);
    // Deletes the dialog without OnDestroy(), so the join has to come from the destructor.
    m_dialog.reset();
    EXPECT_EQ(m_parts.controlThread.running, 0);
    EXPECT_EQ(Only(m_parts.journal, {"controlThread"}),
              (PartJournal{"controlThread.Start", "controlThread.RequestQuitAndJoin"}));
  }
  {
    SCOPED_TRACE("vision started again later: the control thread starts once");
    m_parts.journal.clear();
    CMainDlg& dialog = Build();
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.OnPaint();
    // The filter below leaves out the vision entries, since the point is that a second
    // StartVision() brings no second controlThread.Start.
    dialog.StartVision(true);
    dialog.OnClose();
    EXPECT_EQ(Only(m_parts.journal, {"controlThread"}),
              (PartJournal{"controlThread.Start", "controlThread.RequestQuitAndJoin"}));
  }
}

TEST_F(MainDlgTest, SavingToTheRobotNeedsAnEstablishedClient) {
  CMainDlg& dialog = Started();
  EXPECT_FALSE(dialog.SaveSettings(true));
  ASSERT_EQ(m_prompts.Boxes().size(), 1u);
  EXPECT_EQ(m_prompts.Boxes()[0],
            (MessageBoxRequest{"Cannot save settings to remote host because the connection is down.",
                               PromptIcon::None, PromptButtons::Ok, 0, ""}));
  EXPECT_TRUE(Only(m_parts.journal, {"remote.Send"}).empty());

  // With the client up the same call succeeds. The journal's 0 is the number of entries in the
  // registry sent, and the box count staying at 1 shows that no second message came up.
  m_parts.remote.establishedClient = true;
  EXPECT_TRUE(dialog.SaveSettings(true));
  EXPECT_EQ(Only(m_parts.journal, {"remote.Send"}), (PartJournal{"remote.SendRobotSettings 0"}));
  EXPECT_EQ(m_prompts.Boxes().size(), 1u);

  // With false the settings go to the local file instead of the robot.
  EXPECT_TRUE(dialog.SaveSettings(false));
  EXPECT_NE(ReadFileText(m_folder.File("orvo.ini")).find("RecognitionEnabled=1"), std::string::npos);
}

TEST_F(MainDlgTest, LogLinesFillTheListOfTheLastHundredAndGoToTheFile) {
  CMainDlg& dialog = Started();
  for (int i = 0; i < 101; ++i) LogPrintf("line %d", i);
  EXPECT_EQ(m_host.ItemCount(ids::kLogList), 100);
  EXPECT_NE(m_host.ItemText(ids::kLogList, 0).find("line 1"), std::string::npos);
  EXPECT_NE(m_host.ItemText(ids::kLogList, 99).find("line 100"), std::string::npos);
  EXPECT_EQ(dialog.LogLines().Lines().size(), 100u);
  EXPECT_EQ(m_parts.remote.relayed.size(), 101u);
  EXPECT_NE(ReadFileText(m_folder.File("orvo.log")).find("line 0\r\n"), std::string::npos);
}

// OnCopyData() returns 1 when the file was opened and 0 when it was refused. The refusals are
// tried one at a time: another data id, an empty path, a disabled Open button, and Cancel at the
// question about saving. Each is lifted before the next, so a 0 has a single cause.
TEST_F(MainDlgTest, FileFromAnotherCopyIsOpenedOnlyWhenItCanBe) {
  CMainDlg& dialog = Started();
  EXPECT_EQ(dialog.OnCopyData(1, "/tmp/a.rbt"), 0);
  EXPECT_EQ(dialog.OnCopyData(0, ""), 0);
  m_host.Enable(ids::kOpen, false);  // behaviours run
  EXPECT_EQ(dialog.OnCopyData(0, "/tmp/a.rbt"), 0);
  m_host.Enable(ids::kOpen, true);
  m_parts.behaviors.saveAnswer = false;
  EXPECT_EQ(dialog.OnCopyData(0, "/tmp/a.rbt"), 0);
  EXPECT_TRUE(Only(m_parts.journal, {"behaviors.Open"}).empty());
  m_parts.behaviors.saveAnswer = true;
  EXPECT_EQ(dialog.OnCopyData(0, "/tmp/a.rbt"), 1);
  EXPECT_EQ(Only(m_parts.journal, {"behaviors.Open"}), (PartJournal{"behaviors.OpenBehaviorFile /tmp/a.rbt"}));
  EXPECT_NE(ReadFileText(m_folder.File("orvo.log")).find("handed over the behavior file /tmp/a.rbt"),
            std::string::npos);
}

TEST_F(MainDlgTest, FocusButtonsRepaintTheirLabelsAsTheFocusMoves) {
  CMainDlg& dialog = Started();
  const Rect sight = FindControl(MainWindowLayout(), ids::kConditionSight)->labelRect;
  const Rect sound = FindControl(MainWindowLayout(), ids::kConditionSound)->labelRect;
  const std::vector<Rect>& invalidated = m_host.Invalidated();
  // The host's list may already hold rectangles from the start-up, so the comparison begins at
  // this position.
  const std::size_t before = invalidated.size();
  dialog.OnNotify(ids::kConditionSight, kNmSetFocus);
  EXPECT_EQ(dialog.FocusedLabelRect(), sight);
  dialog.OnNotify(ids::kConditionSound, kNmSetFocus);
  dialog.OnNotify(ids::kConditionSight, kNmKillFocus);  // not the focused one: nothing
  dialog.OnNotify(ids::kConditionSound, kNmKillFocus);
  dialog.OnNotify(ids::kNew, kNmSetFocus);               // not a focus button
  EXPECT_EQ(dialog.FocusedButton(), 0);
  // The first focus repaints sight; moving on repaints sight again and then sound; losing the
  // focus repaints sound. The late kill-focus from sight and the one on kNew add nothing, which
  // makes four. An inset of -1 grows the label rectangle by one on each side.
  const std::vector<Rect> expected = {sight.Inset(-1, -1, -1, -1), sight.Inset(-1, -1, -1, -1),
                                      sound.Inset(-1, -1, -1, -1), sound.Inset(-1, -1, -1, -1)};
  EXPECT_EQ(std::vector<Rect>(invalidated.begin() + static_cast<long>(before), invalidated.end()),
            expected);
}

// Twelve pages of eight slots make 96, and an arrow selects the first slot of the page it reaches.
// From slot 3, on page 0, back wraps to page 11, slot 88; from 90, on page 11, forward wraps to 0;
// 10 goes on to 16 and 17 back to 8.
TEST_F(MainDlgTest, PageArrowsWrapAroundTheTwelvePages) {
  CMainDlg& dialog = Started();
  struct Case {
    int selected, command, expected;
  };
  for (const Case c : {Case{3, ids::kPreviousPage, 88}, Case{90, ids::kNextPage, 0},
                       Case{10, ids::kNextPage, 16}, Case{17, ids::kPreviousPage, 8}}) {
    m_parts.behaviors.selected = c.selected;
    dialog.OnCommand(c.command);
    EXPECT_EQ(m_parts.behaviors.selected, c.expected) << c.selected;
  }
  // A double click on an arrow is two clicks: two pages.
  m_parts.behaviors.selected = 0;
  dialog.OnCommand(ids::kNextPage);
  dialog.OnCommand(ids::kNextPage);
  EXPECT_EQ(m_parts.behaviors.selected, 16);
  // Slot 16 is the first on its page, so tab 0 is raised and tab i stands for slot 16 + i.
  EXPECT_EQ(dialog.RaisedTab(), 0);
  const auto labels = dialog.TabLabels();
  EXPECT_EQ(labels[0].text, "B16");
  EXPECT_TRUE(labels[0].used);   // selected
  EXPECT_TRUE(labels[1].used);   // differs from a default
  EXPECT_FALSE(labels[2].used);
}

TEST_F(MainDlgTest, BatteryDisplayRepaintsOnlyWhatChanged) {
  CMainDlg& dialog = Started();
  const std::size_t before = m_host.Invalidated().size();
  // The first call changes the level and repaints the gauge, the second changes the charging state
  // and repaints the icon, and the third changes nothing and repaints nothing.
  dialog.SetShownBattery(0.5, false);
  dialog.SetShownBattery(0.5, true);
  dialog.SetShownBattery(0.5, true);
  EXPECT_EQ(std::vector<Rect>(m_host.Invalidated().begin() + static_cast<long>(before), m_host.Invalidated().end()),
            (std::vector<Rect>{kGaugeRect, kChargeIconRect}));
}

TEST_F(MainDlgTest, DriveButtonsArrowKeysAndCommandsReachTheirComponents) {
  CMainDlg& dialog = Started();
  int settingsOpened = 0;
  // The handler holds a reference to the local counter, so the command may be sent only while this
  // test's frame exists.
  dialog.SetCommandHandler(ids::kSettings, [&] { ++settingsOpened; });
  dialog.OnCommand(ids::kSettings);
  dialog.OnCommand(ids::kSave);  // nobody handles Save yet
  dialog.DriveButtonDown(ids::kDriveForward);
  dialog.DriveButtonUp(ids::kDriveForward);
  EXPECT_TRUE(dialog.OnArrowKey(ids::kDriveForward, kKeyUp, true));
  dialog.OnCommand(ids::kMinimize);
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_EQ(m_host.MinimizeCount(), 1);
  // 1105 is the id of kDriveForward and 38 the value of kKeyUp. The Settings, Save and Minimize
  // commands leave no entry, as they reach no part.
  EXPECT_EQ(m_parts.journal, (PartJournal{"indicators.DriveButtonDown 1105", "indicators.DriveButtonUp 1105",
                                          "indicators.OnArrowKey 1105 38 down"}));
}

}  // namespace
}  // namespace orvo::app
