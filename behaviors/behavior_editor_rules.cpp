// The behaviour editor's rules: which controls are enabled, the inputs that exclude each other,
// Reset, the tab strip and renaming a behaviour in place.
#include <algorithm>
#include <string>

#include "app/main_window/control_ids.h"
#include "app/main_window/skin_geometry.h"
#include "app/objects/object_library.h"
#include "behaviors/behavior_file_text.h"
#include "behaviors/behavior_set.h"

namespace orvo::behaviors {

namespace ids = app::ids;
using app::PromptAnswer;
using app::PromptButtons;

namespace {

// A control is enabled when both conditions of one of its rows hold (0: always holds).
struct EnableRule {
  // The control to switch. In these tables a names the check box of the whole group and b a
  // further choice inside it, or 0 when the group alone decides.
  int id;
  int a;
  int b;
};

// Rows for the same control must stand next to each other, because ApplyEnableTable joins
// neighbouring rows into one result.
constexpr EnableRule kConditionRules[] = {
    {ids::kSightColorRadio, ids::kConditionSight, 0},
    {ids::kSightObjectRadio, ids::kConditionSight, 0},
    {ids::kSightMotionRadio, ids::kConditionSight, 0},
    {ids::kSightColor, ids::kConditionSight, ids::kSightColorRadio},
    {ids::kObjectLibrary, ids::kConditionSight, ids::kSightObjectRadio},
    {ids::kSoundRecognize, ids::kConditionSound, 0},
    {1119, ids::kConditionSound, 0},
    {1120, ids::kConditionSound, 0},
    {1121, ids::kConditionSound, 0},
    {1122, ids::kConditionSound, 0},
    {1123, ids::kConditionSound, 0},
    {1124, ids::kConditionSound, 0},
    {ids::kTimeText, ids::kConditionTime, 0},
    {ids::kTimeModifier, ids::kConditionTime, 0},
    {ids::kTimeRepeat, ids::kConditionTime, 0},
    {ids::kReceiveSender, ids::kConditionReceive, 0},
    {ids::kReceiveSubject, ids::kConditionReceive, 0},
    {ids::kReceiveBody, ids::kConditionReceive, 0},
    {ids::kSequenceAfter, ids::kConditionSequence, 0},
};

// Controls with two rows need just one of them to hold: the move colour and object serve both
// rotating and driving toward a target. Separating such a pair would let the later row overrule
// the earlier one.
constexpr EnableRule kActionRules[] = {
    {ids::kMoveRotateToward, ids::kActionMove, 0},
    {ids::kMoveDriveToward, ids::kActionMove, 0},
    {ids::kMoveFixed, ids::kActionMove, 0},
    {ids::kMoveColor, ids::kActionMove, ids::kMoveRotateToward},
    {ids::kMoveColor, ids::kActionMove, ids::kMoveDriveToward},
    {ids::kMoveObjectName, ids::kActionMove, ids::kMoveRotateToward},
    {ids::kMoveObjectName, ids::kActionMove, ids::kMoveDriveToward},
    {ids::kMoveStopDistance, ids::kActionMove, ids::kMoveDriveToward},
    {ids::kMoveStopUnits, ids::kActionMove, ids::kMoveDriveToward},
    {ids::kMoveDistance, ids::kActionMove, ids::kMoveFixed},
    {ids::kMoveDirection, ids::kActionMove, ids::kMoveFixed},
    {ids::kMoveDistanceUnits, ids::kActionMove, ids::kMoveFixed},
    {ids::kPlayFileName, ids::kActionPlay, 0},
    {ids::kPlayBrowse, ids::kActionPlay, 0},
    {ids::kPlaySpeakPhrase, ids::kActionPlay, 0},
    {ids::kRunFileName, ids::kActionRun, 0},
    {ids::kRunBrowse, ids::kActionRun, 0},
    {ids::kSendTo, ids::kActionSend, 0},
    {ids::kSendSubject, ids::kActionSend, 0},
    {ids::kSendBody, ids::kActionSend, 0},
    {ids::kRecordPhoto, ids::kActionRecord, 0},
    {ids::kRecordVideo, ids::kActionRecord, 0},
    {ids::kRecordSaveToFile, ids::kActionRecord, 0},
    {ids::kRecordSendEmail, ids::kActionRecord, 0},
    {ids::kRecordDuration, ids::kActionRecord, ids::kRecordVideo},
    {ids::kRecordFileName, ids::kActionRecord, ids::kRecordSaveToFile},
    {ids::kRecordEmailAddress, ids::kActionRecord, ids::kRecordSendEmail},
};

// Enabled only while the behaviours are stopped.
constexpr int kStoppedOnlyControls[] = {
    ids::kDriveForward, ids::kDriveBackward, ids::kDriveRight, ids::kDriveLeft,
    ids::kBehaviorSettings, ids::kReset, ids::kTryIt, ids::kNew, ids::kOpen, ids::kSaveAs,
    ids::kSettings, ids::kRun, ids::kConditionSight, ids::kConditionSound, ids::kConditionTime,
    ids::kConditionReceive, ids::kConditionSequence, ids::kActionMove, ids::kActionPlay,
    ids::kActionRun, ids::kActionSend, ids::kActionRecord, ids::kRecognitionToggle,
};

// Holds each check box and radio that kConditionRules uses as a condition. One left out would
// change on screen without the controls that depend on it following.
constexpr int kConditionCommands[] = {
    ids::kConditionSight, ids::kConditionSound, ids::kConditionTime, ids::kConditionReceive,
    ids::kConditionSequence, ids::kSightColorRadio, ids::kSightObjectRadio, ids::kSightMotionRadio,
};

// The counterpart for kActionRules. The photo radio is no condition there, but choosing it
// unchecks video, on which the recording duration depends.
constexpr int kActionCommands[] = {
    ids::kActionMove, ids::kActionPlay, ids::kActionRun, ids::kActionSend, ids::kActionRecord,
    ids::kMoveRotateToward, ids::kMoveDriveToward, ids::kMoveFixed, ids::kRecordPhoto,
    ids::kRecordVideo, ids::kRecordSaveToFile, ids::kRecordSendEmail,
};

constexpr const char* kNameRetryTail =
    "\nClick OK to choose a different name or Cancel\nto retain the previous name.";
constexpr const char* kEmptyNameProblem = "You must enter a name which is not empty.";
constexpr const char* kDuplicateNameProblem = "There is already a behavior with this name.";
constexpr const char* kReservedNameProblem = "The name you have chosen is reserved.";

bool Contains(std::span<const int> list, int id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// A text of nothing but blanks gives an empty string, which EndTabNameEdit refuses as a name.
std::string Trimmed(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace

// The list is built on the first call and then shared, so the returned reference stays valid. It
// also has ids that OnEditorCommand does not handle itself, such as New and the colour buttons.
const std::vector<int>& CBehaviorSet::CommandIds() {
  static const std::vector<int> kIds = [] {
    std::vector<int> list = {ids::kNew, ids::kOpen, ids::kSave, ids::kSaveAs, ids::kReset,
                             1119, 1120, 1121, 1122, 1123, 1124,
                             ids::kSightColor, ids::kMoveColor, ids::kPlayBrowse, ids::kRunBrowse};
    list.insert(list.end(), std::begin(kConditionCommands), std::end(kConditionCommands));
    list.insert(list.end(), std::begin(kActionCommands), std::end(kActionCommands));
    return list;
  }();
  return kIds;
}

// --- Enable rules --------------------------------------------------------------------------

void CBehaviorSet::ApplyEnableTable(bool condition) {
  const std::span<const EnableRule> rules =
      condition ? std::span<const EnableRule>(kConditionRules) : std::span<const EnableRule>(kActionRules);
  const bool stopped = m_runState == kRunStopped;
  // The id 0 stands for a condition that is always met, so no control is asked for it.
  const auto holds = [this](int id) { return id == 0 || m_controls.GetCheck(id); };
  std::size_t i = 0;
  // One pass of the outer loop handles one control, and the inner loop joins its rows with "or".
  // With move on and drive checked, the move colour's rotate row fails and its drive row holds, so
  // it is enabled. The index then stands at the next control.
  while (i < rules.size()) {
    const int id = rules[i].id;
    bool enabled = false;
    for (; i < rules.size() && rules[i].id == id; ++i) {
      if (holds(rules[i].a) && holds(rules[i].b)) enabled = true;
    }
    // Enabled once with the final result. While the behaviours run, everything in the table is
    // disabled whatever is checked.
    m_controls.Enable(id, stopped && enabled);
  }
}

void CBehaviorSet::UpdateConditionControls() {
  ApplyEnableTable(true);
  UpdateObjectButtons();
  // A sight colour switched on or off, or another behaviour shown (selection, Reset, New, Open).
  RebuildColorTargets();
}

void CBehaviorSet::UpdateActionControls() {
  // The table may enable the browse buttons, so the exception for a remote client has to come
  // after it.
  ApplyEnableTable(false);
  // A PC that controls a remote robot browses no files of its own.
  if (m_window != nullptr && m_window->RCType() == app::kRCTypeRemoteClient) {
    m_controls.Enable(ids::kPlayBrowse, false);
    m_controls.Enable(ids::kRunBrowse, false);
  }
}

void CBehaviorSet::UpdateObjectButtons() {
  // A remote robot's index left in the library after this PC stopped controlling the robot
  // cannot be changed here.
  const bool remoteClient = m_window != nullptr && m_window->RCType() == app::kRCTypeRemoteClient;
  const bool foreignIndex = m_library != nullptr && m_library->ImagesElsewhere() && !remoteClient;
  // In both cases the library is not to be edited from here, so the four buttons go off together
  // and the selection does not matter.
  if (m_runState != kRunStopped || foreignIndex) {
    for (int id : {ids::kModifyObject, ids::kDeleteObject, ids::kAddObject, ids::kSnapshot}) {
      m_controls.Enable(id, false);
    }
    return;
  }
  // Modify and delete need an entry to act on, and adding needs the images to be held here. A
  // remote client whose images are elsewhere can thus modify a selected object but not add one.
  // The snapshot depends on neither.
  const bool objectSight = m_controls.GetCheck(ids::kConditionSight) && m_controls.GetCheck(ids::kSightObjectRadio);
  const bool selected = m_controls.GetSelection(ids::kObjectLibrary) >= 0;
  const bool localImages = m_library == nullptr || !m_library->ImagesElsewhere();
  m_controls.Enable(ids::kSnapshot, true);
  m_controls.Enable(ids::kModifyObject, objectSight && selected);
  m_controls.Enable(ids::kDeleteObject, objectSight && selected);
  m_controls.Enable(ids::kAddObject, objectSight && localImages);
}

// Refreshes the whole editor, as after a change of run state. It applies the condition table
// directly instead of calling UpdateConditionControls, so the colour targets are not rebuilt.
void CBehaviorSet::UpdateBehaviorControls() {
  ApplyEnableTable(true);
  UpdateActionControls();
  UpdateObjectButtons();
  // None of these controls is also switched by the two tables or by UpdateObjectButtons, so this
  // loop undoes nothing set above.
  for (int id : kStoppedOnlyControls) m_controls.Enable(id, m_runState == kRunStopped);
}

// --- Commands of the editor ----------------------------------------------------------------

bool CBehaviorSet::OnEditorCommand(int id) {
  // The result tells the caller whether the command was dealt with here; false leaves the id to
  // it.
  if (id == ids::kReset) {
    OnReset();
    return true;
  }
  if (id >= 1119 && id <= 1124) {
    // A sound level excludes a phrase.
    m_controls.SetText(ids::kSoundRecognize, "");
    return true;
  }
  if (Contains(kConditionCommands, id)) {
    // A click may have changed one of the conditions, so the full table is applied again instead
    // of working out which controls it touches.
    UpdateConditionControls();
    return true;
  }
  if (Contains(kActionCommands, id)) {
    UpdateActionControls();
    return true;
  }
  return false;
}

void CBehaviorSet::OnEditChange(int id) {
  // Emptying an edit excludes nothing. This also stops the rules from answering each other: a
  // typed phrase clears the file name, and a change reported for that now empty edit ends here.
  if (m_controls.GetText(id).empty()) return;
  if (id == ids::kSoundRecognize) {
    // A phrase to recognise excludes the sound levels, so all six are unchecked; OnEditorCommand
    // does the reverse when a level is clicked.
    for (int level = 1119; level <= 1124; ++level) m_controls.SetCheck(level, false);
  } else if (id == ids::kPlayFileName) {
    m_controls.SetText(ids::kPlaySpeakPhrase, "");
  } else if (id == ids::kPlaySpeakPhrase) {
    m_controls.SetText(ids::kPlayFileName, "");
  }
}

void CBehaviorSet::OnReset() {
  if (m_selectedBehavior < 0) return;
  // What is on screen counts: a behaviour filled in but not yet stored is reset too.
  StoreSelected();
  CBehavior& record = Behavior(m_selectedBehavior);
  // A behaviour already equal to a fresh one has nothing to lose, so the user is not asked.
  if (record == CBehavior()) return;
  app::MessageBoxRequest box;
  box.text = "Are you sure you want to completely reset " + record.GetDisplayName() + "?";
  box.icon = app::PromptIcon::Question;
  box.buttons = PromptButtons::YesNo;
  box.defaultButton = 1;
  if (m_prompts.MessageBox(box) != PromptAnswer::Yes) return;
  // The record is replaced before it is shown, and the rules run last because they read the check
  // boxes that ShowInEditor sets.
  record = CBehavior();
  ShowInEditor(record);
  UpdateConditionControls();
  UpdateActionControls();
  if (m_window != nullptr) m_window->RedrawTabStrip();
}

// --- Tab strip and renaming ----------------------------------------------------------------

bool CBehaviorSet::OnLButtonDown(int x, int y) {
  // Moving the focus away ends an open rename through OnKillFocus. If the user chose to correct a
  // refused name, the edit is still open and the click is dropped. Going on would change the
  // selection while the edit belongs to the old one.
  if (m_bEditingTabName && m_window != nullptr) {
    m_window->FocusWindow();
    if (m_bEditingTabName) return false;
  }
  // The visible page is the one with the selected behaviour; with none selected (-1) it is page 0.
  // If a page had 5 tabs, slot 7 would lie on page 1, where tab 2 leads back to slot 7.
  const int page = std::max(m_selectedBehavior, 0) / kBehaviorsPerTab;
  for (int tab = 0; tab < kBehaviorsPerTab; ++tab) {
    if (!app::TabRect(tab).Contains(x, y)) continue;
    const int slot = page * kBehaviorsPerTab + tab;
    // A click on the tab already selected starts renaming it; on another tab it changes the
    // selection.
    if (slot == m_selectedBehavior) {
      StartTabNameEdit();
    } else {
      SelectBehavior(slot);
    }
    return true;
  }
  return false;
}

void CBehaviorSet::StartTabNameEdit() {
  if (m_selectedBehavior < 0) return;
  const int edit = ids::kTabNameEdits[m_selectedBehavior % kBehaviorsPerTab];
  m_controls.SetText(edit, GetBehaviorName(-1));
  m_controls.Show(edit, true);
  // Set before the focus moves, so that a loss of focus from then on finds the rename open.
  m_bEditingTabName = true;
  m_controls.SetFocus(edit);
}

void CBehaviorSet::OnTabNameKey(bool enter) {
  if (!m_bEditingTabName) return;
  // On cancel the current name is put back first. EndTabNameEdit then compares equal names and
  // changes nothing, so enter and cancel can share the same way out.
  if (!enter) {
    const int edit = ids::kTabNameEdits[m_selectedBehavior % kBehaviorsPerTab];
    m_controls.SetText(edit, GetBehaviorName(-1));
    m_controls.Show(edit, false);
  }
  // The edit's loss of the focus ends the edit (OnKillFocus).
  if (m_window != nullptr) m_window->FocusWindow();
}

// Handles two kinds of edit: the distances, which must hold a number when left, and the tab name,
// whose loss of focus is what completes a rename.
void CBehaviorSet::OnKillFocus(int id) {
  if ((id == ids::kMoveStopDistance || id == ids::kMoveDistance) && m_selectedBehavior >= 0) {
    RefuseDistanceThatIsNoNumber(id);
    return;
  }
  if (!m_bEditingTabName || m_selectedBehavior < 0) return;
  if (id == ids::kTabNameEdits[m_selectedBehavior % kBehaviorsPerTab]) EndTabNameEdit();
}

void CBehaviorSet::RefuseDistanceThatIsNoNumber(int id) {
  // An empty edit passes, as it stands for a distance of 0.
  if (ParseDistanceText(m_controls.GetText(id))) return;
  // The record still holds the last good value: shown again, then the message (whose box takes
  // the focus, so the edit must already hold a number when that loss of focus arrives).
  const CBehavior& record = Behavior(m_selectedBehavior);
  // LoadFromEditor skips a distance it cannot parse, so the record has not taken over the faulty
  // text.
  const double value = id == ids::kMoveDistance ? record.MoveDistance : record.MoveStopDistance;
  m_controls.SetText(id, value == 0.0 ? std::string() : FormatFileDouble(value));
  m_prompts.Notify(kEnterNumberText);
  m_controls.SetFocus(id);
}

// Completes a rename: the name is taken over, or the user is asked, and the edit closes unless the
// user wants to try again. The m_bAskingTabName test keeps the loss of focus caused by the message
// box from entering here a second time.
void CBehaviorSet::EndTabNameEdit() {
  if (!m_bEditingTabName || m_selectedBehavior < 0 || m_bAskingTabName) return;
  const int edit = ids::kTabNameEdits[m_selectedBehavior % kBehaviorsPerTab];
  const std::string name = Trimmed(m_controls.GetText(edit));
  const std::string old = GetBehaviorName(-1);
  std::string problem;
  if (name.empty()) {
    problem = kEmptyNameProblem;
  } else if (name != old) {
    // Compares with the other behaviours until the first conflict. The own slot is skipped, so a
    // renamed behaviour can go back to its default name.
    for (int slot = 0; slot < kBehaviorCount && problem.empty(); ++slot) {
      if (slot == m_selectedBehavior) continue;
      if (name == Behavior(slot).GetDisplayName()) {
        problem = kDuplicateNameProblem;
      } else if (name == Behavior(slot).GetDefaultName()) {
        // The default name of another slot is refused even while that slot carries a different
        // name; otherwise two behaviours would share a name once that slot fell back to its
        // default.
        problem = kReservedNameProblem;
      }
    }
  }
  if (!problem.empty()) {
    app::MessageBoxRequest box;
    box.text = problem + kNameRetryTail;
    box.buttons = PromptButtons::OkCancel;
    // The box takes the focus from the edit: that loss ends nothing.
    m_bAskingTabName = true;
    const PromptAnswer answer = m_prompts.MessageBox(box);
    m_bAskingTabName = false;
    // OK keeps the edit open with the refused text in it, ready to be corrected. Any other answer
    // goes on to close the edit, and the old name stays because SetName is not reached.
    if (answer == PromptAnswer::Ok) {
      m_controls.SetFocus(edit);
      return;
    }
  } else if (name != old) {
    Behavior(m_selectedBehavior).SetName(name);
  }
  // Cleared before the edit is hidden, so a loss of focus caused by hiding it finds no rename in
  // progress.
  m_bEditingTabName = false;
  m_controls.Show(edit, false);
  if (m_window != nullptr) m_window->RedrawTabStrip();
}

}  // namespace orvo::behaviors
