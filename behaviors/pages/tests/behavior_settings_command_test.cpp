// The Behavior Settings command over the main window's behaviour set: the sheet's OK, Cancel,
// page changes and the apply-all button.
#include "behaviors/pages/behavior_settings_command.h"

#include "behaviors/pages/tests/scripted_sheet.h"
#include "behaviors/tests/behavior_set_fixture.h"

namespace orvo::behaviors::pages {
namespace {

// Page positions count from 0 in the order of the sheet, so 6 is the last of the seven pages that
// the first test counts.
constexpr int kSightPage = 0;
constexpr int kRunPage = 6;

// The fixture keeps one command for a whole test but makes a new scripted sheet for each Run, so
// whatever carries over from one run to the next, such as the last page, comes from the command or
// the records. The counters record how often the command called back.
class BehaviorSettingsTest : public behaviors::testing::BehaviorSetTest {
 protected:
  // Returns how often the new sheet was run, not the sheet's own result: 1 when the command opened
  // it, 0 when it gave up before that.
  int Run(pages::testing::ScriptedSheet::Script script) {
    // The sheet must be in place before the command runs, because Runner forwards to whatever
    // `sheet` points to at that moment.
    sheet = std::make_unique<pages::testing::ScriptedSheet>(std::move(script));
    CBehaviorSettingsCommand& command = Command();
    command.OnBehaviorSettings();
    return sheet->runs;
  }
  CBehaviorSettingsCommand& Command() {
    if (!m_command) {
      m_command = std::make_unique<CBehaviorSettingsCommand>(
          set, BehaviorSettingsEnvironment{
                   .sheets = *this->sheetRunner,
                   .rebuildColorTargets = [this] { ++colorRebuilds; },
                   .applySelectedAvoidance = [this] { ++avoidanceUpdates; },
                   .redrawTabs = [this] { ++tabRedraws; },
                   .voices = [](std::vector<std::string>& names) { names = {"System default"}; },
                   .compressors = [](CVideoPrefsPpg&) {},
                   .controlsRobot = [this] { return controlsRobot; },
                   .fetchRobotNames =
                       [this] {
                         // Counted even when robotNames is empty, so a test can tell a fetch that
                         // brought nothing from no fetch at all.
                         ++robotFetches;
                         return robotNames;
                       },
               });
    }
    return *m_command;
  }

  // Forwards to the sheet of the current run.
  struct Runner final : app::PropertySheetRunner {
    explicit Runner(BehaviorSettingsTest& test) : test(test) {}
    int RunSheet(app::CPrefsDlg& s) override { return test.sheet->RunSheet(s); }
    BehaviorSettingsTest& test;
  };

  std::unique_ptr<pages::testing::ScriptedSheet> sheet;
  std::unique_ptr<Runner> sheetRunner = std::make_unique<Runner>(*this);
  int colorRebuilds = 0;
  int avoidanceUpdates = 0;
  int tabRedraws = 0;
  bool controlsRobot = false;
  std::optional<RobotBehaviorNames> robotNames;
  int robotFetches = 0;

 private:
  // Declared last and so destroyed first, while the runner and the counters that its callbacks
  // refer to still exist.
  std::unique_ptr<CBehaviorSettingsCommand> m_command;
};

TEST_F(BehaviorSettingsTest, OkStoresThePagesShownIntoTheSelectedRecord) {
  set.SelectBehavior(5);
  Run([](pages::testing::ScriptedSheet& s) {
    EXPECT_EQ(s.Sheet().Caption(), kBehaviorSettingsCaption);
    EXPECT_EQ(s.Sheet().PageCount(), 7);
    // The Sight page needs no Select, since RunSheet shows the sheet's active page before it calls
    // the script.
    s.Controls().SetText(1008, "80");  // Sight
    EXPECT_TRUE(s.Select(kRunPage));
    s.Controls().SetCheck(1221, true);
    s.Controls().SetText(1222, "9");
    return s.PressOk();
  });
  EXPECT_EQ(set.Behavior(5).RecognitionConfidenceThreshold, 80);
  EXPECT_EQ(set.Behavior(5).AllowRerun, 1);
  EXPECT_EQ(set.Behavior(5).Holdoff, 9);
  // A neighbouring record that still equals a default one shows that OK wrote to the selected slot
  // and not to this one.
  EXPECT_EQ(set.Behavior(4), CBehavior());
  EXPECT_TRUE(set.IsBehaviorSetModified());
  EXPECT_EQ(Command().LastPage(), kRunPage);
  EXPECT_EQ(colorRebuilds, 1);
  EXPECT_EQ(avoidanceUpdates, 1);
  EXPECT_EQ(tabRedraws, 0);

  // The next run opens on the page shown last.
  Run([](pages::testing::ScriptedSheet& s) {
    EXPECT_EQ(s.Sheet().ActivePage(), kRunPage);
    // The second run has new controls, so the "9" can only have come back through record 5.
    EXPECT_EQ(s.Controls().GetText(1222), "9");
    return app::kSheetCancel;
  });
}

TEST_F(BehaviorSettingsTest, CancelKeepsNothing) {
  Run([](pages::testing::ScriptedSheet& s) {
    EXPECT_TRUE(s.Select(kRunPage));
    s.Controls().SetCheck(1221, true);
    return app::kSheetCancel;
  });
  EXPECT_EQ(set.Behavior(0), CBehavior());
  EXPECT_FALSE(set.IsBehaviorSetModified());
  // The user had moved to page 6, but a cancelled sheet with nothing applied leaves the remembered
  // page at 0.
  EXPECT_EQ(Command().LastPage(), 0);
  // The counters only go up from 0, so a zero sum proves that each of them is zero.
  EXPECT_EQ(colorRebuilds + avoidanceUpdates + tabRedraws, 0);
}

TEST_F(BehaviorSettingsTest, RefusedValueKeepsThePageAndTheSheetOpen) {
  Run([](pages::testing::ScriptedSheet& s) {
    s.Controls().SetText(1008, "0");
    EXPECT_FALSE(s.Select(kRunPage));
    EXPECT_EQ(s.Sheet().ActivePage(), kSightPage);
    EXPECT_EQ(s.PressOk(), 0);
    // One prompt comes from the refused page change and one from the refused OK.
    EXPECT_EQ(s.prompts.Texts().size(), 2u);
    s.Controls().SetText(1008, "50");
    return s.PressOk();
  });
  EXPECT_EQ(set.Behavior(0).RecognitionConfidenceThreshold, 50);
}

TEST_F(BehaviorSettingsTest, ApplyAllWritesEveryRecordAndSurvivesCancel) {
  Run([](pages::testing::ScriptedSheet& s) {
    EXPECT_TRUE(s.Select(kRunPage));
    s.Controls().SetCheck(1221, true);
    s.Controls().SetText(1222, "12");
    // The button stores at once, while the sheet is open, so the Cancel that follows has nothing
    // to take back.
    s.Sheet().OnCommand(app::CPrefsDlg::kApplyAllButton);
    return app::kSheetCancel;
  });
  for (int slot = 0; slot < kBehaviorCount; ++slot) {
    EXPECT_EQ(set.Behavior(slot).Holdoff, 12) << slot;
    EXPECT_EQ(set.Behavior(slot).AllowRerun, 1) << slot;
  }
  EXPECT_EQ(Command().LastPage(), kRunPage);
  EXPECT_EQ(tabRedraws, 1);
  // One rebuild serves the whole pass; it isn't repeated for each record.
  EXPECT_EQ(colorRebuilds, 1);
}

TEST_F(BehaviorSettingsTest, ApplyAllStoresNothingAfterARefusedValue) {
  Run([](pages::testing::ScriptedSheet& s) {
    s.Controls().SetText(1178, "300");
    s.Sheet().OnCommand(app::CPrefsDlg::kApplyAllButton);
    EXPECT_FALSE(s.Sheet().AppliedToAll());
    EXPECT_EQ(s.prompts.Texts(), std::vector<std::string>{"Please enter an integer between 0 and 256."});
    return app::kSheetCancel;
  });
  // 10 is the tolerance the records start with, so finding it in every slot shows that the refused
  // 300 reached none of them.
  for (int slot = 0; slot < kBehaviorCount; ++slot) EXPECT_EQ(set.Behavior(slot).RecognitionColorTolerance, 10);
  EXPECT_EQ(colorRebuilds + tabRedraws, 0);
}

}  // namespace
}  // namespace orvo::behaviors::pages

namespace orvo::behaviors::pages {
namespace {

// On a PC that controls a robot the robot's voices and compressors are fetched once, before the
// sheet; without them the sheet does not open, so a record keeps its voice and compressor.
TEST_F(BehaviorSettingsTest, AControllingPcListsTheRobotsNamesOrOpensNothing) {
  set.SelectBehavior(2);
  set.Behavior(2).SoundTTSVoice = "robot voice";
  set.Behavior(2).VideoCompressor = "Robot Codec";
  controlsRobot = true;
  // robotNames is still empty here, so the fetch yields nothing, the script isn't called and the
  // run count stays 0.
  EXPECT_EQ(Run([](pages::testing::ScriptedSheet& s) { return s.PressOk(); }), 0);
  EXPECT_EQ(robotFetches, 1);

  robotNames = RobotBehaviorNames{.voices = {"System default", "robot voice"},
                                  .compressors = {VideoCompressorInfo{"Robot Codec", kCompressorCanQuality, 0, 0, 75}}};
  EXPECT_EQ(Run([](pages::testing::ScriptedSheet& s) {
              EXPECT_TRUE(s.Select(1));  // Sound
              EXPECT_EQ(s.Controls().ItemText(1076, 1), "robot voice");
              EXPECT_EQ(s.Controls().GetSelection(1076), 1);
              EXPECT_TRUE(s.Select(3));  // Video
              // Item 0 is the "None" entry that the Video page puts first, so the robot's only
              // compressor is item 1.
              EXPECT_EQ(s.Controls().ItemText(1212, 1), "Robot Codec");
              return s.PressOk();
            }),
            1);
  // Each run of the command fetches again: one fetch for the run that failed and one for this run.
  EXPECT_EQ(robotFetches, 2);
  EXPECT_EQ(set.Behavior(2).SoundTTSVoice, "robot voice");
  EXPECT_EQ(set.Behavior(2).VideoCompressor, "Robot Codec");
}

}  // namespace
}  // namespace orvo::behaviors::pages
