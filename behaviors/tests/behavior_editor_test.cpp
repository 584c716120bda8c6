// The behaviour editor on the main window's controls: fields shown and stored, lists, enable
// rules, exclusive inputs, Reset and renaming in place.
#include <functional>

#include "app/main_window/control_ids.h"
#include "app/main_window/skin_geometry.h"
#include "behaviors/tests/behavior_set_fixture.h"
#include "platform/tests/comma_locale.h"

namespace orvo::behaviors::testing {
namespace {

namespace ids = app::ids;
using app::PromptAnswer;

using EditorTest = BehaviorSetTest;

// Shows `record` in slot 1 and returns what the controls store back into a copy.
CBehavior ShowAndStore(CBehaviorSet& set, const CBehavior& record) {
  // In a loop slot 1 is still selected from the case before. Leaving it first and filling it while
  // slot 0 is selected makes the new record reach the controls through a real change of selection.
  set.SelectBehavior(0);
  set.Behavior(1) = record;
  set.SelectBehavior(1);
  // The copy starts with the slot's values, so a field that LoadFromEditor leaves alone keeps what
  // the record had. The case with object names the library lacks depends on this.
  CBehavior stored = set.Behavior(1);
  set.LoadFromEditor(stored);
  return stored;
}

// Each case changes a few fields of a default record, shows it in slot 1 and looks at the controls
// only. What is stored back from them is the subject of StoringWhatIsShown.
TEST_F(EditorTest, FieldsShownInTheirControls) {
  struct Case {
    const char* what;
    std::function<void(CBehavior&)> fill;
    std::function<void(const app::testing::RecordingControlHost&)> check;
  };
  const Case cases[] = {
      {"check boxes", [](CBehavior& r) { r.ConditionSound = 1; r.RecordSendEmail = 1; },
       [](const auto& c) {
         EXPECT_TRUE(c.GetCheck(ids::kConditionSound));
         EXPECT_TRUE(c.GetCheck(ids::kRecordSendEmail));
         EXPECT_FALSE(c.GetCheck(ids::kConditionSight));
       }},
      {"radio set with none", [](CBehavior& r) { r.SoundLevel = -1; r.MoveType = 2; },
       [](const auto& c) {
         // These six buttons belong to SoundLevel, and -1 checks none of them. MoveType is set in
         // the same record to show that the other radio sets are not affected.
         for (int id = 1119; id <= 1124; ++id) EXPECT_FALSE(c.GetCheck(id));
         EXPECT_TRUE(c.GetCheck(ids::kMoveFixed));
       }},
      {"radio value out of range", [](CBehavior& r) { r.RecordType = 7; },
       [](const auto& c) {
         // A value beyond the last button is shown like -1, with nothing checked, instead of
         // falling back to some button.
         EXPECT_FALSE(c.GetCheck(ids::kRecordPhoto));
         EXPECT_FALSE(c.GetCheck(ids::kRecordVideo));
       }},
      {"colours", [](CBehavior& r) { r.SightColor = 0x0000ff; },
       [](const auto& c) {
         // A COLORREF has red in its lowest byte, so 0x0000ff is pure red. The move colour was not
         // filled in and shows as -1, the value for no colour.
         EXPECT_EQ(c.GetColor(ids::kSightColor), 0x0000ff);
         EXPECT_EQ(c.GetColor(ids::kMoveColor), -1);
       }},
      {"time", [](CBehavior& r) { r.TimeHours = 7; r.TimeMinutes = 5; r.TimeModifier = 1; r.TimeRepeatInterval = 86400; },
       [](const auto& c) {
         // Minutes are padded to two digits and hours are not. The repeat interval is in seconds:
         // 86400 is 24 * 60 * 60, hence "Daily".
         EXPECT_EQ(c.GetText(ids::kTimeText), "7:05");
         EXPECT_EQ(c.GetSelection(ids::kTimeModifier), 1);
         EXPECT_EQ(c.ItemText(ids::kTimeRepeat, c.GetSelection(ids::kTimeRepeat)), "Daily");
       }},
      {"no time", [](CBehavior& r) { r.TimeHours = 0; r.TimeMinutes = 30; r.TimeRepeatInterval = 17; },
       [](const auto& c) {
         // Hour 0 means that no time is set, so the 30 minutes are not shown either. An interval
         // of 17 seconds matches no item and selects none.
         EXPECT_EQ(c.GetText(ids::kTimeText), "");
         EXPECT_EQ(c.GetSelection(ids::kTimeRepeat), -1);
       }},
      {"durations", [](CBehavior& r) { r.RecordDuration = 45; },
       [](const auto& c) { EXPECT_EQ(c.ItemText(ids::kRecordDuration, c.GetSelection(ids::kRecordDuration)), "45 sec"); }},
      {"duration unknown", [](CBehavior& r) { r.RecordDuration = 44; },
       [](const auto& c) { EXPECT_EQ(c.GetSelection(ids::kRecordDuration), -1); }},
      {"distances", [](CBehavior& r) { r.MoveDistance = 2.5; r.MoveStopDistance = 0; },
       [](const auto& c) {
         // Distances are shown with three decimals, except 0, which leaves the edit empty.
         EXPECT_EQ(c.GetText(ids::kMoveDistance), "2.500");
         EXPECT_EQ(c.GetText(ids::kMoveStopDistance), "");
       }},
      {"units", [](CBehavior& r) { r.MoveStopDistanceUnits = 3; r.MoveDistanceUnits = 4; r.MoveDirection = 9; },
       [](const auto& c) {
         // The item texts are compared as well as the indexes because the two unit lists differ:
         // "Degrees" is item 4 of the distance units, while the stop units end at item 3.
         // Direction 9 is past its list and selects nothing.
         EXPECT_EQ(c.ItemText(ids::kMoveStopUnits, c.GetSelection(ids::kMoveStopUnits)), "Centimeters");
         EXPECT_EQ(c.ItemText(ids::kMoveDistanceUnits, c.GetSelection(ids::kMoveDistanceUnits)), "Degrees");
         EXPECT_EQ(c.GetSelection(ids::kMoveDirection), -1);
       }},
      {"colour target", [](CBehavior& r) { r.MoveTowardColor = 0x00ff00; r.MoveStopDistanceUnits = 3; },
       [](const auto& c) {
         // A colour target swaps the stop units for a single entry, so the stored unit 3 has no
         // item left and the selection becomes 0.
         ASSERT_EQ(c.ItemCount(ids::kMoveStopUnits), 1);
         EXPECT_EQ(c.ItemText(ids::kMoveStopUnits, 0), "% of screen");
         EXPECT_EQ(c.GetSelection(ids::kMoveStopUnits), 0);
       }},
      {"objects", [](CBehavior& r) { r.SightObjectName = "ball"; r.MoveTowardObjectName = "cup"; },
       [](const auto& c) {
         EXPECT_EQ(c.GetSelection(ids::kObjectLibrary), 1);
         EXPECT_EQ(c.GetSelection(ids::kMoveObjectName), 0);
       }},
      {"objects the library lacks", [](CBehavior& r) { r.SightObjectName = "Ball"; r.MoveTowardObjectName = "ghost"; },
       [](const auto& c) {
         // Names are matched with their letter case: "Ball" is not the library's "ball".
         EXPECT_EQ(c.GetSelection(ids::kObjectLibrary), -1);
         EXPECT_EQ(c.GetSelection(ids::kMoveObjectName), -1);
       }},
      {"texts", [](CBehavior& r) { r.RunFileName = "\"/usr/bin/my tool\" -x"; r.ReceiveBody = "a\nb"; },
       [](const auto& c) {
         EXPECT_EQ(c.GetText(ids::kRunFileName), "\"/usr/bin/my tool\" -x");
         EXPECT_EQ(c.GetText(ids::kReceiveBody), "a\nb");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The editor first shows an object so that a name the library lacks cannot keep it.
    CBehavior shown;
    // The two names are the reverse of those in the "objects" case. A selection left over from
    // slot 2 would give items 0 and 1 where that case expects 1 and 0.
    shown.SightObjectName = "cup";
    shown.MoveTowardObjectName = "ball";
    set.Behavior(2) = shown;
    set.SelectBehavior(2);
    CBehavior record;
    c.fill(record);
    set.Behavior(1) = record;
    set.SelectBehavior(1);
    c.check(controls);
  }
}

// Showing and storing is not lossless. A value that no control can show comes back as "none",
// which is -1 or 0 depending on the field, and 1.23456 comes back as 1.235 because the edit holds
// three decimals. Object names are the exception: an unknown name is kept, so that a library
// without the object does not wipe it from the behaviour.
TEST_F(EditorTest, StoringWhatIsShown) {
  struct Case {
    const char* what;
    std::function<void(CBehavior&)> fill;
    std::function<void(const CBehavior&)> check;
  };
  const Case cases[] = {
      {"radio out of range stores none", [](CBehavior& r) { r.SoundLevel = 9; },
       [](const CBehavior& r) { EXPECT_EQ(r.SoundLevel, -1); }},
      {"colour target stores unit 0", [](CBehavior& r) { r.MoveTowardColor = 0x00ff00; r.MoveStopDistanceUnits = 3; },
       [](const CBehavior& r) { EXPECT_EQ(r.MoveStopDistanceUnits, 0); }},
      {"unknown repeat stores -1", [](CBehavior& r) { r.TimeRepeatInterval = 17; },
       [](const CBehavior& r) { EXPECT_EQ(r.TimeRepeatInterval, -1); }},
      {"unknown duration stores 0", [](CBehavior& r) { r.RecordDuration = 44; },
       [](const CBehavior& r) { EXPECT_EQ(r.RecordDuration, 0); }},
      {"missing objects keep their names", [](CBehavior& r) { r.SightObjectName = "ghost"; r.MoveTowardObjectName = "Cup"; },
       [](const CBehavior& r) {
         EXPECT_EQ(r.SightObjectName, "ghost");
         EXPECT_EQ(r.MoveTowardObjectName, "Cup");
       }},
      {"distances three decimals", [](CBehavior& r) { r.MoveDistance = 1.23456; },
       [](const CBehavior& r) { EXPECT_DOUBLE_EQ(r.MoveDistance, 1.235); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBehavior record;
    c.fill(record);
    c.check(ShowAndStore(set, record));
  }
}

// Under a desktop locale whose decimal point is a comma, distances are still shown and read with
// a point; text that is not a number is refused with a message and never cut to a number.
TEST_F(EditorTest, DistancesIgnoreTheLocaleAndRefuseOtherText) {
  platform::testing::CommaDecimalLocale locale;
  // The test has to fail here when no such locale is available; with a decimal point in force the
  // checks below would pass without proving anything.
  ASSERT_TRUE(locale.Active()) << "no comma-decimal locale could be made";
  CBehavior record;
  record.MoveDistance = 1.5;
  record.MoveStopDistance = 80.0;
  set.SelectBehavior(0);
  set.Behavior(1) = record;
  set.SelectBehavior(1);
  EXPECT_EQ(controls.GetText(ids::kMoveDistance), "1.500");
  EXPECT_EQ(controls.GetText(ids::kMoveStopDistance), "80.000");

  struct Case {
    const char* typed;
    double stored;         // what the record holds afterwards
    const char* shown;     // what the edit shows after it lost the focus
    bool refused;
  };
  // The rows build on each other and cannot be reordered: a refused text falls back to the value
  // left by the row before. The first "2,5" follows the empty text and returns to 0, shown as
  // empty; the second follows "7" and returns to 7, shown as "7.000". An accepted text stays
  // exactly as typed, such as " 3 " with its blanks.
  const Case cases[] = {
      {"2.5", 2.5, "2.5", false},
      {" 3 ", 3.0, " 3 ", false},
      {"-0.25", -0.25, "-0.25", false},
      {"1e1", 10.0, "1e1", false},
      {"", 0.0, "", false},
      {"2,5", 0.0, "", true},  // refused: the last good value (0) stays
      {"7", 7.0, "7", false},
      {"2,5", 7.0, "7.000", true},
      {"abc", 7.0, "7.000", true},
      {"12x", 7.0, "7.000", true},
      {".", 7.0, "7.000", true},
      {"1e", 7.0, "7.000", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Texts() grows over all rows, so the count taken here separates this row's messages from the
    // earlier ones.
    const std::size_t shownBefore = prompts.Texts().size();
    controls.SetText(ids::kMoveDistance, c.typed);
    set.StoreSelected();  // a store before the focus moves never cuts the text to a number
    EXPECT_DOUBLE_EQ(set.Behavior(1).MoveDistance, c.stored);
    set.OnKillFocus(ids::kMoveDistance);
    EXPECT_EQ(controls.GetText(ids::kMoveDistance), c.shown);
    const std::vector<std::string> texts = prompts.Texts();
    // A refused row gives exactly one message for the store and the loss of focus together, and an
    // accepted row gives none.
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(shownBefore), texts.end()),
              c.refused ? std::vector<std::string>{kEnterNumberText} : std::vector<std::string>{});
    // Stores once more after the edit was put right, so that the text shown now, for example
    // "7.000", reads back as the same value.
    set.StoreSelected();
    EXPECT_DOUBLE_EQ(set.Behavior(1).MoveDistance, c.stored);
  }
}

// Directions 2 and 3 go with unit 4 (degrees), and directions 0 and 1 with the other units. In
// either case it is the unit list that is corrected, and how depends on which list the user
// changed.
TEST_F(EditorTest, DirectionAndUnitFollowEachOther) {
  struct Case {
    int direction;
    int unit;
    int changed;  // the list the user changed
    int unitAfter;
  };
  // A change of direction to 2 or 3 selects degrees at once, whatever the unit was. A change to 0
  // or 1 only clears degrees: 0 with unit 4 gives -1, while 1 with unit 2 keeps 2. When the unit
  // itself was changed, a choice that does not fit is cleared and never replaced, and without a
  // direction (-1) degrees do not fit either.
  const Case cases[] = {
      {2, 0, ids::kMoveDirection, 4},       {3, -1, ids::kMoveDirection, 4},
      {0, 4, ids::kMoveDirection, -1},      {1, 2, ids::kMoveDirection, 2},
      {2, 1, ids::kMoveDistanceUnits, -1},  {0, 4, ids::kMoveDistanceUnits, -1},
      {-1, 4, ids::kMoveDistanceUnits, -1}, {3, 4, ids::kMoveDistanceUnits, 4},
  };
  for (const Case& c : cases) {
    controls.SetSelection(ids::kMoveDirection, c.direction);
    controls.SetSelection(ids::kMoveDistanceUnits, c.unit);
    set.OnSelectionChange(c.changed);
    EXPECT_EQ(controls.GetSelection(ids::kMoveDistanceUnits), c.unitAfter) << c.direction << " " << c.unit;
  }
}

TEST_F(EditorTest, ColourAndObjectTargetsExcludeEachOther) {
  controls.SetSelection(ids::kMoveObjectName, 1);
  controls.SetColor(ids::kMoveColor, 0x00ff00);
  // Setting the colour in the control does not make it the target; this call does, by dropping the
  // object and swapping the unit list.
  set.SetMoveTargetToColor();
  EXPECT_EQ(controls.GetSelection(ids::kMoveObjectName), -1);
  EXPECT_EQ(controls.ItemText(ids::kMoveStopUnits, controls.GetSelection(ids::kMoveStopUnits)), "% of screen");
  controls.SetSelection(ids::kMoveObjectName, 0);
  set.OnSelectionChange(ids::kMoveObjectName);
  EXPECT_EQ(controls.GetColor(ids::kMoveColor), -1);
  EXPECT_EQ(controls.ItemCount(ids::kMoveStopUnits), 4);
  // The four length units are back, but none is selected: the percentage that was chosen for the
  // colour has no counterpart among them.
  EXPECT_EQ(controls.GetSelection(ids::kMoveStopUnits), -1);
}

TEST_F(EditorTest, ObjectNameListKeepsItsEntry) {
  controls.SetSelection(ids::kMoveObjectName, 1);  // "ball"
  // The entry is renamed in the library while the list still shows the old text, so the refill
  // cannot find the selection again by its name.
  library.GetEntry(1)->m_name = "globe";          // renamed
  set.FillObjectNameCombo();
  EXPECT_EQ(controls.GetSelection(ids::kMoveObjectName), 1);
  library.DeleteEntry(1);
  // Now the selected entry itself is gone, and the refill must select nothing rather than let
  // another object take its place.
  set.FillObjectNameCombo();
  EXPECT_EQ(controls.GetSelection(ids::kMoveObjectName), -1);
}

// A valid time has hours 1 to 12, a colon and minutes 0 to 59; a leading blank and a single minute
// digit are accepted, so " 9:5" is 9 and 5. Anything else clears both fields together: "7:60" does
// not keep its 7.
TEST_F(EditorTest, TimeTexts) {
  struct Case {
    const char* text;
    int hours;
    int minutes;
  };
  const Case cases[] = {{"7:30", 7, 30}, {"12:00", 12, 0}, {"13:30", 0, 0}, {"7", 0, 0},
                        {"0:15", 0, 0},  {"7:60", 0, 0},   {"", 0, 0},      {" 9:5", 9, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    controls.SetText(ids::kTimeText, c.text);
    CBehavior record;
    set.LoadFromEditor(record);
    EXPECT_EQ(record.TimeHours, c.hours);
    EXPECT_EQ(record.TimeMinutes, c.minutes);
  }
}

// The counterpart of keeping unknown names: "ghost" stays only as long as nothing is selected in
// the list.
TEST_F(EditorTest, PickingAnObjectReplacesAMissingName) {
  CBehavior record;
  record.SightObjectName = "ghost";
  set.Behavior(1) = record;
  set.SelectBehavior(1);
  controls.SetSelection(ids::kObjectLibrary, 1);
  set.StoreSelected();
  EXPECT_EQ(set.Behavior(1).SightObjectName, "ball");
}

// A behaviour can be followed by one other only. Slot 9 already follows slot 4, so the list for
// slot 1 lacks slot 4 as well as slot 1 itself, which makes kBehaviorCount - 2 items.
TEST_F(EditorTest, SequenceListLeavesOutFollowedBehaviours) {
  set.Behavior(9).ConditionSequence = 1;
  set.Behavior(9).SequenceAfter = 4;
  set.Behavior(1).ConditionSequence = 1;
  set.Behavior(1).SequenceAfter = 4;
  set.SelectBehavior(1);
  EXPECT_EQ(controls.ItemCount(ids::kSequenceAfter), kBehaviorCount - 2);
  EXPECT_EQ(controls.GetSelection(ids::kSequenceAfter), -1);
  // Unlike an unknown object name, a predecessor that is not in the list is not kept: slot 1 asked
  // for slot 4 and is stored with -1.
  set.StoreSelected();
  EXPECT_EQ(set.Behavior(1).SequenceAfter, -1);
}

// Slots 2 and 5 share a name and are items 1 and 4 of the list. Looking the slot up by the
// selected text would find item 1 and store slot 2, so the slot has to come from the item's
// position.
TEST_F(EditorTest, SequenceOfARepeatedNameStoresItsOwnSlot) {
  set.Behavior(2).Name = "Twin";
  set.Behavior(5).Name = "Twin";
  set.SelectBehavior(0);
  controls.SetCheck(ids::kConditionSequence, true);
  // Items: slots 1 to 95; slot 5 is item 4.
  ASSERT_EQ(controls.ItemText(ids::kSequenceAfter, 4), "Twin");
  controls.SetSelection(ids::kSequenceAfter, 4);
  set.StoreSelected();
  EXPECT_EQ(set.Behavior(0).SequenceAfter, 5);
}

TEST_F(EditorTest, EnableRulesStoppedAndRunning) {
  struct Case {
    std::vector<int> checked;
    int runState;
    std::vector<int> enabled;
    std::vector<int> disabled;
  };
  // The condition and action boxes open their groups, and the radio buttons inside decide which
  // details are enabled: rotating toward a target needs a colour or an object but no stop
  // distance, while driving toward it needs the stop units too. In the last row the behaviours are
  // running, and even the box of a checked action is locked.
  const Case cases[] = {
      {{}, kRunStopped, {ids::kConditionSight, ids::kNew}, {ids::kSightColorRadio, ids::kSoundRecognize, ids::kMoveColor}},
      {{ids::kConditionSight, ids::kSightObjectRadio}, kRunStopped,
       {ids::kSightColorRadio, ids::kObjectLibrary, ids::kAddObject}, {ids::kSightColor}},
      {{ids::kActionMove, ids::kMoveRotateToward}, kRunStopped, {ids::kMoveColor, ids::kMoveObjectName},
       {ids::kMoveStopDistance, ids::kMoveDistance}},
      {{ids::kActionMove, ids::kMoveDriveToward}, kRunStopped, {ids::kMoveColor, ids::kMoveStopUnits},
       {ids::kMoveDirection}},
      {{ids::kActionRecord, ids::kRecordVideo, ids::kRecordSendEmail}, kRunStopped,
       {ids::kRecordDuration, ids::kRecordEmailAddress}, {ids::kRecordFileName}},
      {{ids::kConditionSight, ids::kSightColorRadio, ids::kActionPlay}, kRunRunning, {},
       {ids::kSightColor, ids::kPlayFileName, ids::kNew, ids::kReset, ids::kActionPlay, ids::kSnapshot}},
  };
  for (const Case& c : cases) {
    for (int id : c.checked) controls.SetCheck(id, true);
    set.SetRunState(c.runState);
    set.UpdateBehaviorControls();
    for (int id : c.enabled) EXPECT_TRUE(controls.IsEnabled(id)) << id;
    for (int id : c.disabled) EXPECT_FALSE(controls.IsEnabled(id)) << id;
    // All rows share the same controls, so each takes its checks off again; otherwise the next row
    // would start with groups already open.
    for (int id : c.checked) controls.SetCheck(id, false);
  }
  EXPECT_TRUE(controls.UnknownIds().empty());
}

TEST_F(EditorTest, RemoteControllingPcBrowsesNothing) {
  // Both actions are checked so that rcType is the only thing that can disable the browse buttons.
  // The file name can still be typed.
  controls.SetCheck(ids::kActionPlay, true);
  controls.SetCheck(ids::kActionRun, true);
  window.rcType = 2;
  set.UpdateActionControls();
  EXPECT_FALSE(controls.IsEnabled(ids::kPlayBrowse));
  EXPECT_FALSE(controls.IsEnabled(ids::kRunBrowse));
  EXPECT_TRUE(controls.IsEnabled(ids::kPlayFileName));
  window.rcType = 0;
  set.UpdateActionControls();
  EXPECT_TRUE(controls.IsEnabled(ids::kPlayBrowse));
}

TEST_F(EditorTest, ExclusiveInputs) {
  controls.SetCheck(1121, true);
  controls.SetText(ids::kSoundRecognize, "hello");
  // Setting a text does not notify the editor, so the tests report each edit by hand, as the
  // window would. Typing a phrase to recognise unchecks the sound level, and clicking a level
  // empties the phrase.
  set.OnEditChange(ids::kSoundRecognize);
  EXPECT_FALSE(controls.GetCheck(1121));
  EXPECT_TRUE(set.OnCommand(1122));
  EXPECT_EQ(controls.GetText(ids::kSoundRecognize), "");

  controls.SetText(ids::kPlayFileName, "a.wav");
  controls.SetText(ids::kPlaySpeakPhrase, "hi");
  set.OnEditChange(ids::kPlaySpeakPhrase);
  EXPECT_EQ(controls.GetText(ids::kPlayFileName), "");
  controls.SetText(ids::kPlayFileName, "b.wav");
  set.OnEditChange(ids::kPlayFileName);
  EXPECT_EQ(controls.GetText(ids::kPlaySpeakPhrase), "");
  controls.SetText(ids::kPlayFileName, "");
  controls.SetText(ids::kPlaySpeakPhrase, "kept");
  set.OnEditChange(ids::kPlayFileName);  // emptied: nothing else changes
  EXPECT_EQ(controls.GetText(ids::kPlaySpeakPhrase), "kept");
}

// The box is checked on the screen only and slot 0 still holds a default record. Reset has to take
// the screen into account, or it would find nothing to reset and skip the question.
TEST_F(EditorTest, ResetCountsEditsOnScreen) {
  controls.SetCheck(ids::kActionRun, true);
  prompts.Answer(PromptAnswer::Yes);
  set.OnCommand(ids::kReset);
  ASSERT_EQ(prompts.Texts(), std::vector<std::string>{"Are you sure you want to completely reset Behavior 1?"});
  EXPECT_EQ(prompts.Boxes()[0].defaultButton, 1);
  EXPECT_FALSE(controls.GetCheck(ids::kActionRun));
  EXPECT_EQ(set.Behavior(0), CBehavior());

  set.OnCommand(ids::kReset);  // a default record: no question
  EXPECT_EQ(prompts.Boxes().size(), 1u);
}

// The first click on a tab selects it, and a second click on the tab already selected opens its
// name for editing. Slots count from 0 and default names from 1, so slot 2 is "Behavior 3".
TEST_F(EditorTest, TabClicksSelectOrRename) {
  const app::Rect third = app::TabRect(2);
  EXPECT_TRUE(set.OnLButtonDown(third.x + 1, third.y + 1));
  EXPECT_EQ(set.SelectedBehavior(), 2);
  EXPECT_FALSE(set.EditingTabName());
  EXPECT_TRUE(set.OnLButtonDown(third.x + 1, third.y + 1));
  EXPECT_TRUE(set.EditingTabName());
  EXPECT_EQ(controls.GetText(ids::kTabNameEdits[2]), "Behavior 3");
  EXPECT_EQ(controls.GetFocus(), ids::kTabNameEdits[2]);
  EXPECT_FALSE(set.OnLButtonDown(0, 0));
}

// Names are trimmed first, so "   " counts as empty. They are then compared with their letter
// case, which makes "patrol" free although slot 6 is "Patrol". A default name can be used only by
// its own slot: "Behavior 3" is fine for slot 2, "Behavior 5" is not. After a problem, OK leaves
// the edit open and Cancel restores the previous name.
TEST_F(EditorTest, Renaming) {
  struct Case {
    const char* name;
    std::vector<PromptAnswer> answers;
    const char* problem;  // empty: none
    const char* result;   // the display name of slot 2 afterwards
    bool stillEditing;
  };
  const std::string tail = "\nClick OK to choose a different name or Cancel\nto retain the previous name.";
  const Case cases[] = {
      {"  Wander ", {}, "", "Wander", false},
      {"Behavior 3", {}, "", "Behavior 3", false},
      {"Behavior 5", {PromptAnswer::Cancel}, "The name you have chosen is reserved.", "Behavior 3", false},
      {"Patrol", {PromptAnswer::Cancel}, "There is already a behavior with this name.", "Behavior 3", false},
      {"patrol", {}, "", "patrol", false},
      {"   ", {PromptAnswer::Cancel}, "You must enter a name which is not empty.", "Behavior 3", false},
      {"", {PromptAnswer::Ok}, "You must enter a name which is not empty.", "Behavior 3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::testing::ScriptedPrompts answers;
    // A new set for each row keeps a rename from carrying over into the next one; the controls are
    // shared with the fixture.
    CBehaviorSet local(controls, answers, &library);
    local.AttachWindow(&window);
    // The fixture's own set normally hears of lost focus. While the local set owns the edit it
    // must get these calls, since leaving the edit is part of ending a rename.
    controls.SetFocusLossAction([&local](int id) { local.OnKillFocus(id); });
    local.Behavior(6).Name = "Patrol";
    local.Behavior(4).Name = "Door";  // its default name "Behavior 5" stays reserved
    local.SelectBehavior(2);
    for (PromptAnswer a : c.answers) answers.Answer(a);
    local.StartTabNameEdit();
    controls.SetText(ids::kTabNameEdits[2], c.name);
    local.OnTabNameKey(true);
    if (*c.problem == 0) {
      EXPECT_TRUE(answers.Texts().empty());
    } else {
      // The whole list is compared, so closing the edit must not report the same problem a second
      // time through the loss of focus.
      EXPECT_EQ(answers.Texts(), std::vector<std::string>{c.problem + tail});
    }
    EXPECT_EQ(local.GetBehaviorName(2), c.result);
    EXPECT_EQ(local.EditingTabName(), c.stillEditing);
    EXPECT_EQ(controls.IsVisible(ids::kTabNameEdits[2]), c.stillEditing);
    // The action above refers to the local set, which is destroyed at the end of this pass; a
    // later loss of focus would reach a dead object.
    controls.SetFocusLossAction([this](int id) { set.OnKillFocus(id); });
  }
}

TEST_F(EditorTest, EscapeKeepsTheName) {
  set.SelectBehavior(2);
  set.StartTabNameEdit();
  controls.SetText(ids::kTabNameEdits[2], "Typed");
  // The argument tells Enter (true) from Escape (false). Escape drops the typed text without
  // checking it, so no message can appear.
  set.OnTabNameKey(false);
  EXPECT_EQ(set.GetBehaviorName(2), "Behavior 3");
  EXPECT_FALSE(set.EditingTabName());
  EXPECT_TRUE(prompts.Boxes().empty());
}

}  // namespace
}  // namespace orvo::behaviors::testing
