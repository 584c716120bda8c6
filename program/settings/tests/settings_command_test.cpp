#include "program/settings/settings_command.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/app_log.h"
#include "program/settings/tests/settings_test_support.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::TempDir;
using testing::PartJournal;
using testing::ScriptedSheet;
using testing::SettingsProgram;

// The journal entries of the effects the table checks.
std::vector<std::string> Effects(const PartJournal& journal) {
  std::vector<std::string> kept;
  for (const std::string& entry : journal) {
    // rfind with position 0 can match only at the start, so this is a prefix test. The order of
    // the journal is kept, which lets the tables check the sequence of the effects as well as
    // their presence.
    if (entry.rfind("vision.Close", 0) == 0 || entry.rfind("vision.LoadEngine", 0) == 0 ||
        entry.rfind("sound.", 0) == 0 || entry.rfind("remote.Connect", 0) == 0 || entry.rfind("link.", 0) == 0 ||
        entry.rfind("controlThread.Start", 0) == 0 || entry == "restoreOwnLibrary" ||
        entry.rfind("remote.SendRobotSettings", 0) == 0) {
      kept.push_back(entry);
    }
  }
  return kept;
}

// The user clicks a radio button of a set: it is checked, the others of the set not.
void ClickRadio(ScriptedSheet& sheet, std::initializer_list<int> set, int id) {
  // Setting the checks does not tell the page anything, so the command is sent afterwards, when
  // the page can already read the new state. It goes to the active page: a script must select the
  // right page first.
  for (int member : set) sheet.Controls().SetCheck(member, member == id);
  sheet.Sheet().Page(sheet.Sheet().ActivePage()).OnCommand(id);
}

// The same for a single check box; checked is its state after the click.
void Click(ScriptedSheet& sheet, int id, bool checked) {
  sheet.Controls().SetCheck(id, checked);
  sheet.Sheet().Page(sheet.Sheet().ActivePage()).OnCommand(id);
}

// In the order of the stored preset numbers: 1004 at position 1 is saved as 1, 1005 as 3 and 1153
// as 7.
constexpr std::initializer_list<int> kPresets = {1003, 1004, 1008, 1005, 1009, 1006, 1007, 1153};
// Also in stored order: 1089 gives RCType 0, 1090 gives 1 and 1091 gives 2.
constexpr std::initializer_list<int> kRcTypes = {1089, 1090, 1091, 1096};

// A key the file must not hold (robot settings that went nowhere or to the robot).
constexpr const char* kAbsent = "<absent>";

// One run of the sheet: the state before it, what the user does, and what must follow.
struct Outcome {
  const char* name;
  int startRcType;     // RCType in the file before the start
  // Separate from startRcType, since a PC set up as a client (2) may have no connection.
  bool client;         // an established client connection
  testing::SheetScript script;
  std::map<std::string, std::string> savedKeys;  // lowercased, as configparser gives them
  // The complete filtered journal in order; an empty list means that none of the watched effects
  // may happen.
  std::vector<std::string> effects;
};

// Each test gets a new fixture object and with it a fresh folder.
class SettingsCommandTest : public ::testing::Test {
 protected:
  std::string Ini() const { return m_folder.File("orvo.ini"); }
  // Call it before building the SettingsProgram, which reads the file as it starts.
  void WriteRcType(int type) {
    platform::testing::WriteFileText(Ini(), "[orvo]\nRCType=" + std::to_string(type) + "\nRCServerIP=10.0.0.7\n");
  }
  TempDir m_folder;
};

TEST_F(SettingsCommandTest, SheetOutcomes) {
  const std::vector<Outcome> outcomes = {
      {"camera device",
       0,
       false,
       [](ScriptedSheet& s) {
         s.Select(testing::kCamera);
         ClickRadio(s, {1015, 1016}, 1016);
         s.Controls().SetSelection(1002, 1);
         return s.PressOk();
       },
       {{"camerausespecifc", "1"}, {"cameraname", "Synthetic camera"}},
       {"vision.CloseVisionCamera", "vision.CloseObstacleCamera", "vision.LoadEngineAndOpenCameras 1"}},
      {"camera size",
       0,
       false,
       [](ScriptedSheet& s) {
         s.Select(testing::kCamera);
         ClickRadio(s, kPresets, 1004);
         return s.PressOk();
       },
       {{"cameraresolutionpreset", "1"}},
       {"vision.CloseVisionCamera", "vision.CloseObstacleCamera", "vision.LoadEngineAndOpenCameras 1"}},
      {"obstacle camera size on its tab",
       0,
       false,
       [](ScriptedSheet& s) {
         s.Select(testing::kCamera);
         // The tab is switched first, so the preset click that follows belongs to the obstacle
         // camera: its key becomes 3 while the main camera's stays at 5.
         s.Controls().SetSelection(1206, 1);
         s.Sheet().Page(testing::kCamera).OnSelectionChange(1206);
         ClickRadio(s, kPresets, 1005);
         return s.PressOk();
       },
       {{"obstaclecameraresolutionpreset", "3"}, {"cameraresolutionpreset", "5"}},
       {"vision.CloseVisionCamera", "vision.CloseObstacleCamera", "vision.LoadEngineAndOpenCameras 1"}},
      {"JPEG only",
       0,
       false,
       [](ScriptedSheet& s) {
         s.Select(testing::kCamera);
         // The JPEG settings are saved but do not count as a changed camera set, so the cameras
         // keep running.
         Click(s, 1267, true);
         s.Controls().SetText(1169, "50");
         return s.PressOk();
       },
       {{"camerajpegcompress", "1"}, {"camerajpegquality", "50"}},
       {}},
      {"widescreen",
       0,
       false,
       [](ScriptedSheet& s) {
         // No page is selected because a new command opens the sheet on page 0, the sight page.
         // The command notices this change by comparing useWidescreen before and after the sheet.
         Click(s, 1047, false);
         return s.PressOk();
       },
       {{"recognitionusewidescreen", "0"}},
       {"vision.CloseVisionCamera", "vision.CloseObstacleCamera", "vision.LoadEngineAndOpenCameras 1"}},
      {"voice",
       0,
       false,
       [](ScriptedSheet& s) {
         s.Select(testing::kSound);
         s.Controls().SetSelection(1076, 2);
         return s.PressOk();
       },
       {{"soundttsvoice", "beta"}},
       {"sound.CloseOutput", "sound.OpenOutput"}},
      {"RCType 0 to 1",
       0,
       false,
       [](ScriptedSheet& s) {
         s.Select(testing::kRemote);
         // No client role is left and no camera changed, so the mode is applied without a start of
         // vision.
         ClickRadio(s, kRcTypes, 1090);
         return s.PressOk();
       },
       {{"rctype", "1"}},
       {"remote.ConnectRemoteControl 0"}},
      {"RCType 2 to 0, connected",
       2,
       true,
       [](ScriptedSheet& s) {
         s.Select(testing::kRemote);
         // Saving goes by the type from before the sheet, so the settings still reach the robot,
         // and they must do so before the link drops. Leaving the client role then gives
         // Disconnect the host name, restores this PC's library and starts vision.
         ClickRadio(s, kRcTypes, 1089);
         return s.PressOk();
       },
       {{"rctype", "0"}},
       {"link.RetrieveSettings", "remote.SendRobotSettings 50", "link.Disconnect 10.0.0.7",
        "remote.ConnectRemoteControl 0", "restoreOwnLibrary", "controlThread.Start",
        "vision.LoadEngineAndOpenCameras 1"}},
      {"connected client changes its password",
       2,
       true,
       [](ScriptedSheet& s) {
         s.Select(testing::kRemote);
         // The type stays 2, so the client role is not left: Disconnect gets no host name, nothing
         // is restored and vision does not start.
         s.Controls().SetText(1087, "new");
         s.Sheet().Page(s.Sheet().ActivePage()).OnEditChange(1087);
         return s.PressOk();
       },
       {{"rctype", "2"}},
       {"link.RetrieveSettings", "remote.SendRobotSettings 50", "link.Disconnect", "remote.ConnectRemoteControl 0"}},
      {"unconnected client changes a camera",
       2,
       false,
       [](ScriptedSheet& s) {
         s.Select(testing::kCamera);
         // Without a connection there is no robot to ask, so this PC's cameras are closed; they
         // are not opened again because the type is still client. The preset stays out of the
         // file, as it is a robot setting.
         ClickRadio(s, kPresets, 1004);
         return s.PressOk();
       },
       {{"rctype", "2"}, {"cameraresolutionpreset", kAbsent}},
       {"vision.CloseVisionCamera", "vision.CloseObstacleCamera"}},
      {"client changes a camera",
       2,
       true,
       [](ScriptedSheet& s) {
         s.Select(testing::kCamera);
         // With a connection the robot is asked to restart its cameras and this PC's are left
         // alone.
         ClickRadio(s, kPresets, 1004);
         return s.PressOk();
       },
       {{"cameraresolutionpreset", kAbsent}},
       {"link.RetrieveSettings", "remote.SendRobotSettings 50", "link.RP_RESTART_CAMERAS"}},
      {"cancel",
       0,
       false,
       [](ScriptedSheet& s) {
         s.Select(testing::kRemote);
         // The command returns before saving, so the clicked type reaches neither the file nor the
         // connection.
         ClickRadio(s, kRcTypes, 1090);
         return kSheetCancel;
       },
       {{"rctype", "0"}},
       {}},
      {"client cancels",
       2,
       true,
       [](ScriptedSheet& s) {
         // Settings were fetched from the robot, so it must hear of the cancel; none are sent
         // back.
         s.Select(testing::kSound);
         return kSheetCancel;
       },
       {{"rctype", "2"}},
       {"link.RetrieveSettings", "link.RP_SETTINGS_CANCEL"}},
  };
  for (const Outcome& outcome : outcomes) {
    SCOPED_TRACE(outcome.name);
    // A folder for each row, so keys saved by one row cannot satisfy the next.
    TempDir folder;
    platform::testing::WriteFileText(folder.File("orvo.ini"), "[orvo]\nRCType=" +
                                                                  std::to_string(outcome.startRcType) +
                                                                  "\nRCServerIP=10.0.0.7\n");
    SettingsProgram program(folder.Path());
    // The remote-control part and the link each answer for themselves whether a client is
    // connected, so both flags must agree.
    program.remote.establishedClient = outcome.client;
    program.link.establishedClient = outcome.client;
    program.RunSettings(outcome.script);
    EXPECT_EQ(program.sheet.runs, 1);
    EXPECT_EQ(Effects(program.journal), outcome.effects);
    // Python's configparser reads the file, so the format is checked by a reader other than the
    // program's own.
    const auto saved = testing::ReadSettingsWithPython(folder.File("orvo.ini"));
    for (const auto& [key, value] : outcome.savedKeys) {
      const auto found = saved.find(key);
      if (value == kAbsent) {
        EXPECT_EQ(found, saved.end()) << key;
        continue;
      }
      // Stops the whole test, with the rows still to come, because the next line would dereference
      // the end iterator.
      ASSERT_NE(found, saved.end()) << key;
      EXPECT_EQ(found->second, value) << key;
    }
  }
}

// The question is asked only when this PC is not a connected client. No returns before the sheet
// exists; the second run answers Yes on the same program, so the count of runs goes from 0 to 1.
TEST_F(SettingsCommandTest, NoToTheAdjustingQuestionOpensNothing) {
  SettingsProgram program(m_folder.Path());
  program.link.controllerAdjusting = true;
  program.prompts.Answer(PromptAnswer::No);
  program.RunSettings([](ScriptedSheet& s) { return s.PressOk(); });
  EXPECT_EQ(program.sheet.runs, 0);
  ASSERT_EQ(program.prompts.Boxes().size(), 1u);
  EXPECT_EQ(program.prompts.Boxes()[0].text, kRemoteAdjustingQuestion);
  EXPECT_EQ(program.prompts.Boxes()[0].buttons, PromptButtons::YesNo);

  program.prompts.Answer(PromptAnswer::Yes);
  program.RunSettings([](ScriptedSheet& s) { return s.PressOk(); });
  EXPECT_EQ(program.sheet.runs, 1);
}

TEST_F(SettingsCommandTest, FailedRetrievalShowsNothing) {
  WriteRcType(2);
  SettingsProgram program(m_folder.Path());
  program.link.establishedClient = true;
  // The command returns when the retrieval does not end with OK, before any page is switched to
  // remote or the sheet is made.
  program.link.retrieveOk = false;
  program.RunSettings([](ScriptedSheet& s) { return s.PressOk(); });
  EXPECT_EQ(program.sheet.runs, 0);
}

TEST_F(SettingsCommandTest, ClientListsTheRobotsCamerasAndVoices) {
  WriteRcType(2);
  SettingsProgram program(m_folder.Path());
  program.link.establishedClient = true;
  program.remote.establishedClient = true;
  program.RunSettings([](ScriptedSheet& s) {
    s.Select(testing::kCamera);
    // These checks run inside the script because the controls have to be looked at while the sheet
    // is open.
    EXPECT_EQ(s.Controls().ItemCount(1002), 1);
    EXPECT_EQ(s.Controls().ItemText(1002, 0), "Robot Cam");
    s.Select(testing::kSound);
    EXPECT_EQ(s.Controls().ItemCount(1076), 2);
    EXPECT_EQ(s.Controls().ItemText(1076, 1), "robot voice");
    s.Select(testing::kAvoidance);
    EXPECT_FALSE(s.Controls().IsEnabled(CAvoidancePrefsPpg::kCapture));
    return kSheetCancel;
  });
  // The robot's camera names must not end up among this PC's own devices.
  EXPECT_TRUE(program.cameraPage->DeviceNames().empty());
}

TEST_F(SettingsCommandTest, LoggingSwitchesAndThePageIsRemembered) {
  SettingsProgram program(m_folder.Path());
  program.RunSettings([](ScriptedSheet& s) {
    s.Select(testing::kLog);
    Click(s, CLogPrefsPpg::kEnableLogging, false);
    EXPECT_FALSE(s.Controls().IsEnabled(CLogPrefsPpg::kShowLogWindow));
    return s.PressOk();
  });
  // The log switch belongs to the whole process, so the second run, which turns it on again, also
  // leaves it on for later tests.
  EXPECT_FALSE(LogIsEnabled());
  EXPECT_FALSE(program.host.IsVisible(1252));
  EXPECT_EQ(program.command->LastPage(), testing::kLog);
  program.RunSettings([](ScriptedSheet& s) {
    // The sheet opens on the page that was active at the last OK, so the click below needs no
    // Select.
    EXPECT_EQ(s.Sheet().ActivePage(), testing::kLog);
    EXPECT_EQ(s.Sheet().Caption(), kSettingsCaption);
    EXPECT_EQ(s.Sheet().PageCount(), 9);
    Click(s, CLogPrefsPpg::kEnableLogging, true);
    return s.PressOk();
  });
  EXPECT_TRUE(LogIsEnabled());
  // The list comes back without a click on its own box: switching logging off disabled that box
  // but kept its value.
  EXPECT_TRUE(program.host.IsVisible(1252));
}

TEST_F(SettingsCommandTest, ARefusedValueKeepsTheSheetOpenAndCancelKeepsTheOldValues) {
  SettingsProgram program(m_folder.Path());
  program.RunSettings([](ScriptedSheet& s) {
    s.Select(testing::kMotion);
    s.Controls().SetText(1201, "fast");
    // A page that refuses its value makes PressOk return 0, which is not kSheetOk, and the sheet
    // stays open for the corrected entry.
    EXPECT_EQ(s.PressOk(), 0);
    EXPECT_EQ(s.prompts.Boxes().back().text, kEnterIntegerText);
    s.Controls().SetText(1201, "70");  // the spin's range does not limit typing
    // Leaving the page succeeds because 70 is a valid integer. The Cancel that follows must still
    // undo it, so the stored speed is 10 afterwards.
    EXPECT_TRUE(s.Select(testing::kSound));
    return kSheetCancel;
  });
  EXPECT_EQ(program.motionPage.Values().MotionLinearManual, 10);
  program.RunSettings([](ScriptedSheet& s) {
    s.Select(testing::kMotion);
    s.Controls().SetText(1201, "70");
    return s.PressOk();
  });
  EXPECT_EQ(program.motionPage.Values().MotionLinearManual, 70);
}

TEST_F(SettingsCommandTest, EverythingPersistsOverARestart) {
  {
    // The inner scope ends the first program before the second one starts, so the values below can
    // only come from the file.
    SettingsProgram program(m_folder.Path());
    program.RunSettings([](ScriptedSheet& s) {
      Click(s, 1181, false);
      s.Select(testing::kCamera);
      // The last preset, number 7, is the one that goes with the custom width and height typed
      // next.
      ClickRadio(s, kPresets, 1153);
      s.Controls().SetText(1154, "200");
      s.Controls().SetText(1155, "150");
      s.Select(testing::kSound);
      s.Controls().SetSelection(1076, 1);
      s.Select(testing::kMotion);
      s.Controls().SetText(1199, "45");
      s.Select(testing::kLog);
      Click(s, CLogPrefsPpg::kShowLogWindow, false);
      s.Select(testing::kRemote);
      ClickRadio(s, kRcTypes, 1091);
      s.Controls().SetText(1092, "127.0.0.1");
      return s.PressOk();
    });
  }
  SettingsProgram again(m_folder.Path());
  EXPECT_EQ(again.sightPage.Settings().displayMatches, 0);
  EXPECT_EQ(again.cameraPage->Set(0).resolutionPreset, 7);
  EXPECT_EQ(again.cameraPage->Set(0).customWidth, 200);
  EXPECT_EQ(again.cameraPage->Set(0).customHeight, 150);
  EXPECT_EQ(again.soundPage.SoundTTSVoice(), "alpha");
  EXPECT_EQ(again.motionPage.Values().MotionAngularManual, 45);
  EXPECT_FALSE(again.logPage.ShowLogWindow());
  EXPECT_EQ(again.remotePage.RCType(), 2);
  EXPECT_EQ(again.remotePage.RCServerIP(), "127.0.0.1");
  struct stat info {};
  ASSERT_EQ(::stat(m_folder.File("orvo.ini").c_str(), &info), 0);
  // Owner read and write only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace orvo::app

namespace orvo::app {
namespace {

// "Reset the network connection now." reconnects at the OK of its own run only, also when a
// later run does not show its page.
TEST(SettingsCommandReset, TheResetBoxCountsForItsOwnRunOnly) {
  TempDir folder;
  SettingsProgram program(folder.Path());
  program.RunSettings([](ScriptedSheet& s) {
    s.Select(testing::kRemote);
    s.Controls().SetCheck(CRemoteControlPrefsPpg::kResetConnection, true);
    // The box is ticked and its page left before OK, so the tick has to survive the change of
    // page.
    s.Select(testing::kSight);
    return s.PressOk();
  });
  // No other remote setting differs, so the box alone causes the reconnection.
  EXPECT_EQ(Effects(program.journal), std::vector<std::string>{"remote.ConnectRemoteControl 0"});
  program.journal.clear();
  // The page is not shown this time and cannot clear its own flag; the command clears it before
  // the sheet runs.
  program.RunSettings([](ScriptedSheet& s) { return s.PressOk(); });
  EXPECT_TRUE(Effects(program.journal).empty());
}

}  // namespace
}  // namespace orvo::app
