// The set commands on real files in a temporary folder: open, save, save as, the save question
// and their messages.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <future>

#include "app/main_window/control_ids.h"
#include "behaviors/behavior_file.h"
#include "behaviors/tests/behavior_set_fixture.h"

namespace orvo::behaviors::testing {
namespace {

namespace ids = app::ids;
using app::PromptAnswer;

using platform::testing::ReadFileText;
using platform::testing::WriteFileText;

// A set with two named behaviours, written to `path`.
void WriteSampleSet(const std::string& path, bool activeFieldsOnly = false) {
  std::vector<CBehavior> records = NewSet(kBehaviorCount);
  records[0].Name = "Patrol";
  records[0].ActionMove = 1;
  records[0].MoveType = 2;
  records[3].Name = "Greet";
  // A failed ASSERT ends just this helper, not the test that called it; the failure is recorded
  // all the same.
  ASSERT_TRUE(WriteBehaviorFile(path, records, activeFieldsOnly));
}

using SetCommandTest = BehaviorSetTest;

TEST_F(SetCommandTest, UnchangedSetAsksNothing) {
  controls.SetText(ids::kSendTo, "me@example.org");
  // The question depends on whether the values differ from the saved ones, not on whether a
  // control was touched, so undoing an edit by hand leaves nothing to save.
  controls.SetText(ids::kSendTo, "");  // changed back by hand
  EXPECT_EQ(set.QuerySaveBehaviors(std::nullopt), kNothingToSave);
  EXPECT_TRUE(prompts.Boxes().empty());
}

TEST_F(SetCommandTest, QuestionAnswers) {
  struct Case {
    PromptAnswer answer;
    std::optional<std::string> saveTo;  // the save dialog's choice after Yes
    int result;
  };
  // No returns kNothingToSave, so the caller may go on, while Cancel and a save dialog closed
  // without a choice both return kSaveCancelled.
  const Case cases[] = {
      {PromptAnswer::Cancel, std::nullopt, kSaveCancelled},
      {PromptAnswer::No, std::nullopt, kNothingToSave},
      {PromptAnswer::Yes, std::nullopt, kSaveCancelled},  // the save dialog cancelled
      {PromptAnswer::Yes, "answered.rbt", kSaveDone},
  };
  for (const Case& c : cases) {
    // Each case gets its own prompts and set, so no scripted answer carries over; the controls and
    // window are shared.
    app::testing::ScriptedPrompts answers;
    CBehaviorSet local(controls, answers, &library);
    local.AttachWindow(&window);
    local.SelectBehavior(0);
    controls.SetText(ids::kSendTo, "me@example.org");
    answers.Answer(c.answer);
    // A file choice is queued only after Yes, the one answer that leads to the save dialog; an
    // empty choice stands for Cancel there.
    if (c.answer == PromptAnswer::Yes) answers.ChooseFile(c.saveTo ? std::optional(File(*c.saveTo)) : std::nullopt);
    EXPECT_EQ(local.QuerySaveBehaviors(std::nullopt), c.result);
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(answers.Texts()[0], kSaveChangesQuestion);
    EXPECT_EQ(answers.Boxes()[0].buttons, app::PromptButtons::YesNoCancel);
    // Answering No discards nothing by itself: the set stays modified until a save succeeds.
    EXPECT_EQ(local.IsBehaviorSetModified(), c.result != kSaveDone);
  }
}

TEST_F(SetCommandTest, OwnPromptIsAsked) {
  controls.SetCheck(ids::kActionRun, true);
  prompts.Answer(PromptAnswer::No);
  EXPECT_EQ(set.QuerySaveBehaviors(std::string("A set arrived.")), kNothingToSave);
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"A set arrived."});
}

TEST_F(SetCommandTest, MissingFileChangesNothing) {
  controls.SetText(ids::kSendTo, "kept");
  set.OpenBehaviorFile(File("absent.rbt"));
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Can't find file " + File("absent.rbt") + "."});
  EXPECT_TRUE(window.titles.empty());
  // Unlike a file that exists but cannot be read, a missing one leaves the open set, the title and
  // the remembered file name alone.
  EXPECT_EQ(window.lastFileSaves, 0);
  EXPECT_EQ(controls.GetText(ids::kSendTo), "kept");
}

TEST_F(SetCommandTest, UnreadableFileGivesUntitledNewSet) {
  WriteSampleSet(File("good.rbt"));
  set.OpenBehaviorFile(File("good.rbt"));
  WriteFileText(File("bad.rbt"), "[Behaviours]\r\nVersion=7\r\n");
  set.OpenBehaviorFile(File("bad.rbt"));
  EXPECT_EQ(prompts.Texts().back(),
            "Error reading file " + File("bad.rbt") + ".\n\nLine 1: not \"[Behaviors]\".");
  // The set that was open is gone: after a read error the user has an unmodified new set without a
  // file. The failed path is still remembered as the last file.
  EXPECT_EQ(set.Behavior(0), CBehavior());
  EXPECT_TRUE(set.BehaviorFileName().empty());
  EXPECT_EQ(window.lastFile, File("bad.rbt"));
  ASSERT_FALSE(window.titles.empty());
  EXPECT_EQ(window.titles.back(), std::nullopt);
  EXPECT_FALSE(set.IsBehaviorSetModified());
}

TEST_F(SetCommandTest, OpenNamesTheFileAndShowsSlotZero) {
  WriteSampleSet(File("sample.rbt"));
  set.SelectBehavior(5);
  set.OpenBehaviorFile(File("sample.rbt"));
  EXPECT_TRUE(prompts.Texts().empty());
  // The title takes the bare file name, while the window remembers the full path for the next
  // dialog.
  EXPECT_EQ(window.titles.back(), std::optional<std::string>("sample.rbt"));
  EXPECT_EQ(window.lastFile, File("sample.rbt"));
  EXPECT_EQ(set.SelectedBehavior(), 0);
  EXPECT_EQ(set.GetBehaviorName(3), "Greet");
  EXPECT_TRUE(controls.GetCheck(ids::kActionMove));
  EXPECT_TRUE(controls.GetCheck(ids::kMoveFixed));
  EXPECT_FALSE(set.IsBehaviorSetModified());
}

TEST_F(SetCommandTest, MissingObjectsAreListedOnce) {
  std::vector<CBehavior> records = NewSet(kBehaviorCount);
  records[1].SightObjectName = "ghost";
  records[2].MoveTowardObjectName = "ghost";
  records[4].SightObjectName = "cup";
  records[5].MoveTowardObjectName = "Cup";  // names match exactly
  ASSERT_TRUE(WriteBehaviorFile(File("objects.rbt"), records, false));
  set.OpenBehaviorFile(File("objects.rbt"));
  // Both name fields are checked although none of these records has its sight condition or move
  // switched on. The set removes the second ghost and sorts by byte, which puts Cup before ghost.
  EXPECT_EQ(set.CheckMissingObjects(), (std::set<std::string>{"Cup", "ghost"}));
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{std::string(kMissingObjectsHead) + "Cup\nghost\n" +
                                                      kMissingObjectsTail});
}

TEST_F(SetCommandTest, SaveOfUntitledSetAsksForTheFileOnce) {
  controls.SetText(ids::kSendTo, "me@example.org");
  prompts.ChooseFile(File("first.rbt"));
  // Ticks the active-fields box offered with the save. The choice stays with the set, which is why
  // the second save, made without a dialog, still writes the flag.
  prompts.CheckBox(true);
  EXPECT_EQ(set.SaveBehaviors(false), kSaveDone);
  ASSERT_EQ(prompts.FileDialogs().size(), 1u);
  // With no last file yet, the dialog starts at the name behaviors in the program folder.
  EXPECT_EQ(prompts.FileDialogs()[0].initialPath, folder.Path() + "/behaviors");
  EXPECT_EQ(prompts.FileDialogs()[0].defaultExtension, "rbt");
  EXPECT_EQ(prompts.CheckBoxesShown().front(), std::make_pair(std::string(kSaveActiveFieldsOnlyText), false));
  EXPECT_EQ(window.titles.back(), std::optional<std::string>("first.rbt"));
  EXPECT_EQ(window.lastFile, File("first.rbt"));

  // Only fields in use are saved now, so the subject would be missing from the file if sending
  // were left off.
  controls.SetCheck(ids::kActionSend, true);
  controls.SetText(ids::kSendSubject, "hello");
  EXPECT_EQ(set.SaveBehaviors(false), kSaveDone);
  EXPECT_EQ(prompts.FileDialogs().size(), 1u);
  EXPECT_NE(ReadFileText(File("first.rbt")).find("ActiveFieldsOnly=1"), std::string::npos);
  EXPECT_NE(ReadFileText(File("first.rbt")).find("SendSubject=hello"), std::string::npos);
  EXPECT_FALSE(set.IsBehaviorSetModified());
}

// A set received from the peer replaces the open one but is not its file: the title shows a set
// without a file, and Save asks for a name instead of writing over the file that was open.
TEST_F(SetCommandTest, AReceivedSetIsNoLongerTheOpenFile) {
  WriteSampleSet(File("mine.rbt"));
  set.OpenBehaviorFile(File("mine.rbt"));
  // Kept to prove that neither the cancelled save nor the one under a new name touches this file.
  const std::string mine = ReadFileText(File("mine.rbt"));
  std::vector<CBehavior> records = NewSet(kBehaviorCount);
  records[0].Name = "From the peer";
  ASSERT_TRUE(WriteBehaviorFile(File(kReceiveBehaviorsFile), records, false));
  set.ReceiveBehaviors(File(kReceiveBehaviorsFile));
  EXPECT_EQ(set.Behavior(0).Name, "From the peer");
  EXPECT_EQ(window.titles.back(), std::nullopt);
  EXPECT_EQ(set.BehaviorFileName(), "");

  prompts.ChooseFile(std::nullopt);
  EXPECT_EQ(set.SaveBehaviors(false), kSaveCancelled);
  EXPECT_EQ(prompts.FileDialogs().size(), 1u);
  EXPECT_EQ(ReadFileText(File("mine.rbt")), mine);
  prompts.ChooseFile(File("received.rbt"));
  EXPECT_EQ(set.SaveBehaviors(false), kSaveDone);
  EXPECT_EQ(window.titles.back(), std::optional<std::string>("received.rbt"));
  EXPECT_NE(ReadFileText(File("received.rbt")).find("From the peer"), std::string::npos);
  EXPECT_EQ(ReadFileText(File("mine.rbt")), mine);
}

TEST_F(SetCommandTest, SaveKeepsActiveFieldsOnlyOfTheFileRead) {
  WriteSampleSet(File("active.rbt"), true);
  set.OpenBehaviorFile(File("active.rbt"));
  EXPECT_TRUE(set.ActiveFieldsOnly());
  controls.SetText(ids::kTimeText, "7:30");
  controls.SetCheck(ids::kConditionTime, true);
  EXPECT_EQ(set.SaveBehaviors(false), kSaveDone);
  // No dialog ran, so the flag in the written file can only come from the one that was read.
  EXPECT_TRUE(prompts.FileDialogs().empty());
  EXPECT_NE(ReadFileText(File("active.rbt")).find("ActiveFieldsOnly=1"), std::string::npos);
}

TEST_F(SetCommandTest, SaveAsOntoAnotherFileAsksAndNoShowsTheDialogAgain) {
  WriteSampleSet(File("mine.rbt"));
  WriteSampleSet(File("other.rbt"));
  set.OpenBehaviorFile(File("mine.rbt"));
  const std::string otherBefore = ReadFileText(File("other.rbt"));
  // The scripted answers are used up in this order: pick other.rbt, refuse to replace it, then
  // close the dialog that comes up again, which ends the save as cancelled.
  prompts.ChooseFile(File("other.rbt"));
  prompts.Answer(PromptAnswer::No);
  prompts.ChooseFile(std::nullopt);
  EXPECT_EQ(set.SaveBehaviors(true), kSaveCancelled);
  EXPECT_EQ(prompts.FileDialogs().size(), 2u);
  ASSERT_EQ(prompts.Boxes().size(), 1u);
  EXPECT_EQ(prompts.Boxes()[0].text, File("other.rbt") + " already exists.\nDo you want to replace it?");
  EXPECT_EQ(prompts.Boxes()[0].buttons, app::PromptButtons::YesNo);
  EXPECT_EQ(prompts.Boxes()[0].defaultButton, 1);
  EXPECT_EQ(ReadFileText(File("other.rbt")), otherBefore);
  EXPECT_EQ(set.BehaviorFileName(), File("mine.rbt"));
}

TEST_F(SetCommandTest, SaveAsOntoItsOwnFileDoesNotAsk) {
  WriteSampleSet(File("mine.rbt"));
  set.OpenBehaviorFile(File("mine.rbt"));
  // The same file by a differently written path. The save must recognise it as the open file and
  // so not ask about replacing it; comparing the path texts would fail.
  prompts.ChooseFile(folder.Path() + "/./mine.rbt");
  EXPECT_EQ(set.SaveBehaviors(true), kSaveDone);
  EXPECT_TRUE(prompts.Boxes().empty());
}

TEST_F(SetCommandTest, SaveAsOntoAFileDifferingOnlyInLetterCaseAsks) {
  WriteSampleSet(File("mine.rbt"));
  // Needs a file system that tells letter case apart; on another one this would write over
  // mine.rbt.
  WriteSampleSet(File("MINE.rbt"));
  set.OpenBehaviorFile(File("mine.rbt"));
  prompts.ChooseFile(File("MINE.rbt"));
  prompts.Answer(PromptAnswer::Yes);
  EXPECT_EQ(set.SaveBehaviors(true), kSaveDone);
  ASSERT_EQ(prompts.Boxes().size(), 1u);
  EXPECT_EQ(set.BehaviorFileName(), File("MINE.rbt"));
  EXPECT_EQ(window.titles.back(), std::optional<std::string>("MINE.rbt"));
}

TEST_F(SetCommandTest, FailedWriteKeepsTheSetModifiedAndTheOldFile) {
  WriteSampleSet(File("kept.rbt"));
  set.OpenBehaviorFile(File("kept.rbt"));
  const std::string before = ReadFileText(File("kept.rbt"));
  // A folder of that name makes the write fail: the path exists, so the replace question comes
  // first, and the error after Yes.
  std::filesystem::create_directory(File("folder.rbt"));
  controls.SetText(ids::kSendTo, "me@example.org");
  prompts.ChooseFile(File("folder.rbt"));
  prompts.Answer(PromptAnswer::Yes);  // replace it
  // A failed write returns the same value as a cancelled one, and the set keeps its old file name
  // and its unsaved edit.
  EXPECT_EQ(set.SaveBehaviors(true), kSaveCancelled);
  EXPECT_EQ(prompts.Texts().back(), "Error writing to file " + File("folder.rbt") + ".");
  EXPECT_TRUE(set.IsBehaviorSetModified());
  EXPECT_EQ(set.BehaviorFileName(), File("kept.rbt"));
  EXPECT_EQ(ReadFileText(File("kept.rbt")), before);
  EXPECT_TRUE(std::filesystem::is_directory(File("folder.rbt")));
}

TEST_F(SetCommandTest, NewAsksThenEmptiesTheSet) {
  WriteSampleSet(File("sample.rbt"));
  set.OpenBehaviorFile(File("sample.rbt"));
  controls.SetText(ids::kSendTo, "changed");
  prompts.Answer(PromptAnswer::Cancel);
  // True means the command was handled, not that the set was emptied: Cancel returns it as well.
  EXPECT_TRUE(set.OnCommand(ids::kNew));
  EXPECT_EQ(set.GetBehaviorName(0), "Patrol");

  prompts.Answer(PromptAnswer::No);
  EXPECT_TRUE(set.OnCommand(ids::kNew));
  EXPECT_EQ(set.GetBehaviorName(0), "Behavior 1");
  EXPECT_TRUE(set.BehaviorFileName().empty());
  // A new set has no file name, but the last file stays remembered for the next open dialog.
  EXPECT_EQ(window.lastFile, File("sample.rbt"));
  EXPECT_EQ(window.titles.back(), std::nullopt);
  EXPECT_FALSE(set.IsBehaviorSetModified());
}

TEST_F(SetCommandTest, OpenCommandUsesTheLastFile) {
  WriteSampleSet(File("sample.rbt"));
  window.lastFile = File("sample.rbt");
  prompts.ChooseFile(File("sample.rbt"));
  EXPECT_TRUE(set.OnCommand(ids::kOpen));
  ASSERT_EQ(prompts.FileDialogs().size(), 1u);
  EXPECT_EQ(prompts.FileDialogs()[0].initialPath, File("sample.rbt"));
  EXPECT_EQ(set.GetBehaviorName(3), "Greet");
}

TEST_F(SetCommandTest, DisabledButtonsDoNothing) {
  controls.Enable(ids::kNew, false);
  controls.Enable(ids::kOpen, false);
  controls.Enable(ids::kSaveAs, false);
  controls.SetText(ids::kSendTo, "changed");
  // A disabled button's command still counts as handled, so the return value is true while no
  // question or dialog follows.
  for (int id : {ids::kNew, ids::kOpen, ids::kSave, ids::kSaveAs}) EXPECT_TRUE(set.OnCommand(id));
  EXPECT_TRUE(prompts.Boxes().empty());
  EXPECT_TRUE(prompts.FileDialogs().empty());
}

// A file of values the editor can show, with a missing object and two behaviours of one name:
// showing and storing every slot changes nothing.
TEST_F(SetCommandTest, VisitingEverySlotChangesNothing) {
  std::vector<CBehavior> records = NewSet(kBehaviorCount);
  // The two equal names make sure that a reference by SequenceAfter is restored by slot: matching
  // by name could turn 2 into 1.
  records[1].Name = "Twin";
  records[2].Name = "Twin";
  records[3].ConditionSequence = 1;
  records[3].SequenceAfter = 2;  // the second of the two "Twin"
  records[4].ConditionSight = 1;
  records[4].SightType = 1;
  // The library holds just cup and ball, so the editor must carry this name through without having
  // such an object to offer.
  records[4].SightObjectName = "ghost";
  records[5].ActionMove = 1;
  records[5].MoveType = 1;
  records[5].MoveTowardObjectName = "ghost";
  records[5].MoveStopDistance = 1.5;
  records[5].MoveStopDistanceUnits = 2;
  records[6].SightObjectName = "ball";
  records[6].SightColor = 0x0000ff;
  records[7].ConditionTime = 1;
  records[7].TimeHours = 7;
  records[7].TimeMinutes = 5;
  records[7].TimeModifier = 1;
  records[7].TimeRepeatInterval = 600;
  records[8].MoveTowardColor = 0x00ff00;
  records[8].MoveStopDistance = 20;
  records[8].MoveStopDistanceUnits = 0;
  records[9].ActionRecord = 1;
  records[9].RecordType = 1;
  records[9].RecordDuration = 45;
  records[10].SoundLevel = 5;
  records[10].MoveDirection = 3;
  records[10].MoveDistance = 90;
  records[10].MoveDistanceUnits = 4;
  records[11].PlayFileName = "sounds/beep.wav";
  records[11].SendBody = "two\nlines";
  ASSERT_TRUE(WriteBehaviorFile(File("showable.rbt"), records, false));
  set.OpenBehaviorFile(File("showable.rbt"));
  for (int slot = 0; slot < kBehaviorCount; ++slot) {
    set.SelectBehavior(slot);
    // Writes the controls back into the record just shown. A value lost on the way to the screen
    // and back would mark the set modified, and stopping at once names the slot.
    set.StoreSelected();
    ASSERT_FALSE(set.IsBehaviorSetModified()) << "slot " << slot;
  }
  set.SelectBehavior(3);
  EXPECT_EQ(set.Behavior(3).SequenceAfter, 2);
  EXPECT_EQ(set.Behavior(4).SightObjectName, "ghost");
  EXPECT_EQ(set.Behavior(5).MoveTowardObjectName, "ghost");
}

// What cannot be read says why, in the message and in the log; a pipe or a device never blocks.
TEST_F(SetCommandTest, UnreadableFilesSayWhy) {
  // Opening a pipe for reading normally blocks until someone opens it for writing, and no one does
  // here.
  ASSERT_EQ(::mkfifo(File("pipe.rbt").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string path;
    std::string bytes;  // written to `path` unless empty
    std::string reason;
  };
  const Case cases[] = {
      {"named pipe", File("pipe.rbt"), "", "Not a regular file"},
      {"endless device", "/dev/zero", "", "Not a regular file"},
      {"unknown key", File("key.rbt"), "[Behaviors]\r\nVersion=7\r\n[Behavior 2]\r\nColour=5\r\n",
       "Line 4: unknown key"},
      {"section out of order", File("order.rbt"), "[Behaviors]\nVersion=7\n[Behavior 3]\n[Behavior 2]\n",
       "Line 4: section number not ascending"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.bytes.empty()) WriteFileText(c.path, c.bytes);
    LogCapture log;
    // Runs on its own thread so the test can notice after 20 seconds that the open has not
    // returned.
    auto open = std::async(std::launch::async, [&] { set.OpenBehaviorFile(c.path); });
    ASSERT_EQ(open.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "Open blocked";
    open.get();
    log.Deliver();
    EXPECT_EQ(prompts.Texts().back(), "Error reading file " + c.path + ".\n\n" + c.reason + ".");
    std::string logged = c.reason;
    // The message box starts a sentence with the reason, while the log puts it after a colon in
    // lower case.
    logged.front() = static_cast<char>(std::tolower(logged.front()));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Error reading file " + c.path + ": " + logged + "."});
    EXPECT_FALSE(set.IsBehaviorSetModified());
  }
}

// Values the editor cannot show as they are (out of range, more decimals than it shows): after
// Open the set is unchanged until the user changes it, and the file is not rewritten.
TEST_F(SetCommandTest, OpeningOutOfRangeValuesChangesNothing) {
  const std::string text =
      "[Behaviors]\r\nVersion=7\r\n"
      "[Behavior 1]\r\nSoundLevel=9\r\nTimeModifier=7\r\nMoveDistance=1.23456\r\nRecordDuration=44\r\n"
      "[Behavior 2]\r\nTimeRepeatInterval=17\r\nMoveDirection=12\r\nMoveStopDistance=-0.0004\r\n";
  WriteFileText(File("odd.rbt"), text);
  set.OpenBehaviorFile(File("odd.rbt"));
  ASSERT_TRUE(prompts.Texts().empty());
  // What the controls show already differs from the file's values, for example 1.23456 with fewer
  // decimals, so a plain comparison of screen and record would ask a needless question.
  EXPECT_EQ(set.QuerySaveBehaviors(std::nullopt), kNothingToSave);
  set.SelectBehavior(1);  // looking at another odd behaviour, and back
  set.SelectBehavior(0);
  EXPECT_EQ(set.QuerySaveBehaviors(std::nullopt), kNothingToSave);
  set.OpenBehaviorFile(File("odd.rbt"));
  EXPECT_TRUE(prompts.Boxes().empty());
  EXPECT_EQ(ReadFileText(File("odd.rbt")), text);

  // A real change is still a change.
  controls.SetText(ids::kSendTo, "me@example.org");
  prompts.Answer(PromptAnswer::No);
  // Just one question in the whole test, so the earlier visits and the second open asked none.
  EXPECT_EQ(set.QuerySaveBehaviors(std::nullopt), kNothingToSave);
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{kSaveChangesQuestion});
}

// Save over a symbolic link writes the file it leads to and keeps the link.
TEST_F(SetCommandTest, SaveThroughALinkKeepsTheLink) {
  std::filesystem::create_directory(File("sets"));
  WriteSampleSet(File("sets/real.rbt"));
  // The link's target is relative, so it is resolved from the link's own folder and not from the
  // working directory.
  ASSERT_EQ(::symlink("sets/real.rbt", File("link.rbt").c_str()), 0);
  set.OpenBehaviorFile(File("link.rbt"));
  controls.SetText(ids::kSendTo, "me@example.org");
  set.OnCommand(ids::kSave);
  // Renaming a new file onto the link's path would have replaced the link by a plain file; the
  // save has to follow it first.
  EXPECT_TRUE(std::filesystem::is_symlink(File("link.rbt")));
  std::vector<CBehavior> read = NewSet(kBehaviorCount);
  bool activeOnly = false;
  ASSERT_TRUE(ReadBehaviorFile(File("sets/real.rbt"), read, activeOnly));
  EXPECT_EQ(read[0].SendTo, "me@example.org");
  EXPECT_EQ(read[0].Name, "Patrol");
  EXPECT_FALSE(set.IsBehaviorSetModified());
}

}  // namespace
}  // namespace orvo::behaviors::testing
