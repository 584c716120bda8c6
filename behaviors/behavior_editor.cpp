// The behaviour editor's exchange between the selected record and the controls of the main
// window, control by control, and the lists it fills.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "app/main_window/control_ids.h"
#include "app/objects/object_library.h"
#include "behaviors/behavior_file_text.h"
#include "behaviors/behavior_set.h"
#include "behaviors/behavior_value_tables.h"
#include "behaviors/distance_unit.h"
#include "behaviors/distance_unit_combo.h"

namespace orvo::behaviors {

namespace ids = app::ids;

namespace {

// Ties one check box to the record's int field that it mirrors. ShowInEditor and LoadFromEditor
// walk the same table, so the two directions cannot drift apart.
struct CheckField {
  int id;
  int CBehavior::*field;
};

// A new check box needs a row here and nothing more to be shown and stored. A non-zero field shows
// as checked and comes back as 1, so a stored 5 becomes 1 after one pass through the controls.
constexpr CheckField kCheckFields[] = {
    {ids::kConditionSight, &CBehavior::ConditionSight},
    {ids::kConditionSound, &CBehavior::ConditionSound},
    {ids::kConditionTime, &CBehavior::ConditionTime},
    {ids::kConditionReceive, &CBehavior::ConditionReceive},
    {ids::kConditionSequence, &CBehavior::ConditionSequence},
    {ids::kActionMove, &CBehavior::ActionMove},
    {ids::kActionPlay, &CBehavior::ActionPlay},
    {ids::kActionRun, &CBehavior::ActionRun},
    {ids::kActionSend, &CBehavior::ActionSend},
    {ids::kActionRecord, &CBehavior::ActionRecord},
    {ids::kRecordSaveToFile, &CBehavior::RecordSaveToFile},
    {ids::kRecordSendEmail, &CBehavior::RecordSendEmail},
};

// The same pairing for texts that go both ways unchanged. The time and the two distances have no
// row because they are converted on the way, and the object names have none because they pass
// through the library.
struct TextField {
  int id;
  std::string CBehavior::*field;
};

constexpr TextField kTextFields[] = {
    {ids::kSoundRecognize, &CBehavior::SoundRecognize},
    {ids::kReceiveSender, &CBehavior::ReceiveSender},
    {ids::kReceiveSubject, &CBehavior::ReceiveSubject},
    {ids::kReceiveBody, &CBehavior::ReceiveBody},
    {ids::kPlayFileName, &CBehavior::PlayFileName},
    {ids::kPlaySpeakPhrase, &CBehavior::PlaySpeakPhrase},
    {ids::kRunFileName, &CBehavior::RunFileName},
    {ids::kSendTo, &CBehavior::SendTo},
    {ids::kSendSubject, &CBehavior::SendSubject},
    {ids::kSendBody, &CBehavior::SendBody},
    {ids::kRecordFileName, &CBehavior::RecordFileName},
    {ids::kRecordEmailAddress, &CBehavior::RecordEmailAddress},
};

// In these four arrays the position is the number kept in the record: SightType 1 is the object
// radio, MoveType 2 the fixed move. Reordering an array would give existing records another
// meaning.
constexpr int kSightTypeRadios[] = {ids::kSightColorRadio, ids::kSightObjectRadio, ids::kSightMotionRadio};
// Level 0 is control 1119 and level 5 is 1124. The editor's rules treat these ids as one unbroken
// range, so a level outside it would not be cleared by a phrase.
constexpr int kSoundLevelRadios[] = {1119, 1120, 1121, 1122, 1123, 1124};
constexpr int kMoveTypeRadios[] = {ids::kMoveRotateToward, ids::kMoveDriveToward, ids::kMoveFixed};
constexpr int kRecordTypeRadios[] = {ids::kRecordPhoto, ids::kRecordVideo};

// Sets each button rather than the chosen one alone, so the previous choice is cleared. A value
// outside the array, such as -1, leaves the whole set unchecked.
void ShowRadio(app::ControlHost& controls, std::span<const int> radios, int value) {
  for (std::size_t i = 0; i < radios.size(); ++i) controls.SetCheck(radios[i], static_cast<int>(i) == value);
}

// The inverse of ShowRadio: the position of the first checked button, or -1, which the record
// stores as "nothing chosen".
int CheckedRadio(const app::ControlHost& controls, std::span<const int> radios) {
  for (std::size_t i = 0; i < radios.size(); ++i) {
    if (controls.GetCheck(radios[i])) return static_cast<int>(i);
  }
  return -1;
}

// Selects item `index`, or none when the list has no such item.
void SelectIndex(app::ControlHost& controls, int id, int index) {
  // The bound is the list's present length, so the list must be filled before this call. With 4
  // items, index 3 is selected, while 4 or -1 clears the selection.
  controls.SetSelection(id, index >= 0 && index < controls.ItemCount(id) ? index : -1);
}

// Turns a stored value into a list position. This works because FillBehaviorEditorCombos adds the
// items in table order. A value the table lacks gives -1, hence no selection.
template <std::size_t N>
int IndexOfValue(const std::array<NamedValue, N>& table, int value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i].value == value) return static_cast<int>(i);
  }
  return -1;
}

// The way back from list position to stored value. The caller names the result for "no selection",
// since it differs by field: -1 for the repeat interval, 0 for the recording duration.
template <std::size_t N>
int ValueAt(const std::array<NamedValue, N>& table, int index, int none) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? table[static_cast<std::size_t>(index)].value : none;
}

// Distances are shown and read in the C locale whatever the desktop's: "1.5" stays "1.500".
std::string DistanceText(double value) {
  // Zero is shown as an empty edit, and ParseDistanceText reads an empty edit as 0.0, so the pair
  // keeps the value.
  if (value == 0.0) return {};
  return FormatFileDouble(value);
}

// Hour 0 marks "no time set" and gives an empty text, whatever the minutes hold.
std::string TimeText(const CBehavior& record) {
  if (record.TimeHours == 0) return {};
  char text[32];
  // Minutes are padded to two digits: 9 and 5 give "9:05".
  std::snprintf(text, sizeof text, "%d:%02d", record.TimeHours, record.TimeMinutes);
  return text;
}

// Hours 1 to 12 and minutes 0 to 59 from "h:mm"; both 0 for anything else.
void StoreTimeText(const std::string& text, CBehavior& record) {
  // Cleared first, so that both ways of failing below leave no time instead of the former one.
  record.TimeHours = 0;
  record.TimeMinutes = 0;
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return;
  // atoi stops at the first character that is no digit and gives 0 for an empty text. So "7:30pm"
  // is read as 7 and 30, "7:" as 7:00, and ":30" fails the hour check below with hour 0.
  const int hours = std::atoi(text.substr(0, colon).c_str());
  const int minutes = std::atoi(text.c_str() + colon + 1);
  if (hours >= 1 && hours <= 12 && minutes >= 0 && minutes <= 59) {
    record.TimeHours = hours;
    record.TimeMinutes = minutes;
  }
}

}  // namespace

// Compares names exactly, letter case included, and returns the first match. The index also serves
// as a position in the move-object list, which FillObjectNameCombo fills in library order. Without
// a library nothing is found.
int CBehaviorSet::FindObject(const std::string& name) const {
  if (m_library == nullptr) return -1;
  for (int i = 0; i < m_library->Count(); ++i) {
    if (m_library->GetEntry(i)->m_name == name) return i;
  }
  return -1;
}

// The inverse of FindObject. An index of -1, the value of an empty selection, gives an empty name,
// which is how LoadFromEditor clears a name in the record.
std::string CBehaviorSet::ObjectNameAt(int index) const {
  if (m_library == nullptr || index < 0 || index >= m_library->Count()) return {};
  return m_library->GetEntry(index)->m_name;
}

void CBehaviorSet::FillEditorCombosAndStates() {
  FillBehaviorEditorCombos();
  UpdateBehaviorControls();
}

// Fills the lists whose items do not depend on the selected record. It has to run before
// ShowInEditor, because SelectIndex checks against the item count. Items must stay in table order,
// since the record's values are found by position.
void CBehaviorSet::FillBehaviorEditorCombos() {
  m_controls.ResetItems(ids::kTimeText);
  // Offers full hours from "1:00" to "12:00". StoreTimeText accepts other minutes as well, such as
  // "7:30".
  for (int hour = 1; hour <= 12; ++hour) m_controls.AddItem(ids::kTimeText, std::to_string(hour) + ":00");
  m_controls.ResetItems(ids::kTimeModifier);
  for (const char* text : BehaviorTimeModifierTexts) m_controls.AddItem(ids::kTimeModifier, text);
  m_controls.ResetItems(ids::kTimeRepeat);
  for (const NamedValue& entry : BehaviorRepeatIntervals) m_controls.AddItem(ids::kTimeRepeat, entry.text);
  m_controls.ResetItems(ids::kMoveDirection);
  for (const char* text : BehaviorDirectionTexts) m_controls.AddItem(ids::kMoveDirection, text);
  // Length units are the starting state of the stop distance. A colour as target replaces this
  // list by percent of the screen, and an object brings the lengths back.
  FillDistanceUnitCombo(m_controls, ids::kMoveStopUnits, kLengthUnits);
  FillDistanceUnitCombo(m_controls, ids::kMoveDistanceUnits, kLengthAndAngleUnits);
  m_controls.ResetItems(ids::kRecordDuration);
  for (const NamedValue& entry : BehaviorRecordDurations) m_controls.AddItem(ids::kRecordDuration, entry.text);
}

// Rebuilds the list after a library change and keeps the user's choice by name, since adding or
// removing an entry can shift the positions.
void CBehaviorSet::FillObjectNameCombo() {
  const int oldIndex = m_controls.GetSelection(ids::kMoveObjectName);
  const int oldCount = m_controls.ItemCount(ids::kMoveObjectName);
  // The name has to be read before the reset below empties the list.
  const std::string oldName = oldIndex >= 0 ? m_controls.ItemText(ids::kMoveObjectName, oldIndex) : std::string();
  m_controls.ResetItems(ids::kMoveObjectName);
  const int count = m_library != nullptr ? m_library->Count() : 0;
  for (int i = 0; i < count; ++i) m_controls.AddItem(ids::kMoveObjectName, m_library->GetEntry(i)->m_name);
  int selection = -1;
  // With 5 entries before and after, and the selected one at 2 no longer found by name, position 2
  // stays selected. If the count fell to 4, the missing name is taken as removed and nothing is
  // selected.
  if (oldIndex >= 0) {
    selection = FindObject(oldName);
    // The selected entry was renamed: it keeps its place.
    if (selection < 0 && count == oldCount) selection = oldIndex;
  }
  m_controls.SetSelection(ids::kMoveObjectName, selection);
}

// A colour and an object exclude each other as the move target, so choosing a colour drops the
// object. The stop distance is then measured against the screen. OnSelectionChange holds the
// opposite step.
void CBehaviorSet::SetMoveTargetToColor() {
  FillDistanceUnitCombo(m_controls, ids::kMoveStopUnits, kPercentOfScreen);
  m_controls.SetSelection(ids::kMoveObjectName, -1);
}

void CBehaviorSet::OnSelectionChange(int id) {
  if (id == ids::kObjectLibrary) {
    UpdateObjectButtons();
    return;
  }
  const int selection = m_controls.GetSelection(id);
  // An object was picked, so the colour is given up. The unit is cleared along with the new list
  // because a position in the percent list would stand for an unrelated length unit.
  if (id == ids::kMoveObjectName && selection >= 0) {
    FillDistanceUnitCombo(m_controls, ids::kMoveStopUnits, kLengthUnits);
    m_controls.SetSelection(ids::kMoveStopUnits, -1);
    // -1 means "no colour": ShowInEditor tests for it to decide which stop units to offer.
    m_controls.SetColor(ids::kMoveColor, -1);
    m_controls.Redraw(ids::kMoveColor);
    return;
  }
  const int direction = m_controls.GetSelection(ids::kMoveDirection);
  const int unit = m_controls.GetSelection(ids::kMoveDistanceUnits);
  // Directions 2 and 3 are turns and go with degrees; 0 and 1 go with the length units. With no
  // direction chosen (-1), turn is false.
  const bool turn = direction == 2 || direction == 3;
  // After a change of direction the unit gives way. A turn has one fitting unit, so degrees is set
  // at once. A straight move has several, so an unfitting degrees is cleared and the user chooses.
  if (id == ids::kMoveDirection) {
    if ((direction == 0 || direction == 1) && unit == UNIT_DEGREES) {
      m_controls.SetSelection(ids::kMoveDistanceUnits, -1);
    } else if (turn && unit != UNIT_DEGREES) {
      m_controls.SetSelection(ids::kMoveDistanceUnits, UNIT_DEGREES);
    }
  } else if (id == ids::kMoveDistanceUnits) {
    // Here too the unit gives way and the direction stays: direction 2 with unit 1 clears the
    // unit. Degrees is also refused while no direction is chosen.
    if ((unit >= 0 && unit <= 3 && turn) || (unit == UNIT_DEGREES && !turn)) {
      m_controls.SetSelection(ids::kMoveDistanceUnits, -1);
    }
  }
}

// Offers the behaviours this record may follow: not itself, and none that another behaviour
// already follows. Skipped slots make list positions differ from slot numbers, so m_sequenceSlots
// records the slot of each item. For the record in slot 0 with slot 2 taken, the list starts with
// slots 1 and 3, and position 1 means slot 3.
void CBehaviorSet::FillSequenceList(const CBehavior& record) {
  m_controls.ResetItems(ids::kSequenceAfter);
  m_sequenceSlots.clear();
  for (int slot = 0; slot < kBehaviorCount; ++slot) {
    if (slot == record.m_slot) continue;
    bool followed = false;
    for (const CBehavior& other : m_behaviors) {
      // The record's own choice does not count, or its present predecessor would vanish from its
      // list. A slot remembered by a behaviour whose sequence condition is off does not count
      // either.
      if (other.m_slot != record.m_slot && other.ConditionSequence != 0 && other.SequenceAfter == slot) {
        followed = true;
        break;
      }
    }
    if (followed) continue;
    // The item and its slot are added together; LoadFromEditor relies on both lists having the
    // same order and length.
    m_controls.AddItem(ids::kSequenceAfter, Behavior(slot).GetDisplayName());
    m_sequenceSlots.push_back(slot);
  }
  // A predecessor that is not on offer leaves nothing selected, and the next LoadFromEditor then
  // stores -1 for it.
  int selection = -1;
  for (std::size_t i = 0; i < m_sequenceSlots.size(); ++i) {
    if (m_sequenceSlots[i] == record.SequenceAfter) selection = static_cast<int>(i);
  }
  m_controls.SetSelection(ids::kSequenceAfter, selection);
}

// Writes the record into the controls; LoadFromEditor is the way back. It sets no enabled states,
// so callers run the two update methods afterwards.
void CBehaviorSet::ShowInEditor(const CBehavior& record) {
  for (const CheckField& check : kCheckFields) m_controls.SetCheck(check.id, record.*check.field != 0);

  // Sight.
  ShowRadio(m_controls, kSightTypeRadios, record.SightType);
  m_controls.SetColor(ids::kSightColor, record.SightColor);
  m_controls.Redraw(ids::kSightColor);
  // An object the library lacks shows no selection (its name stays in the record).
  m_controls.SetSelection(ids::kObjectLibrary,
                          record.SightObjectName.empty() ? -1 : FindObject(record.SightObjectName));

  // Sound, time, receive, sequence.
  ShowRadio(m_controls, kSoundLevelRadios, record.SoundLevel);
  m_controls.SetText(ids::kTimeText, TimeText(record));
  SelectIndex(m_controls, ids::kTimeModifier, record.TimeModifier);
  m_controls.SetSelection(ids::kTimeRepeat, IndexOfValue(BehaviorRepeatIntervals, record.TimeRepeatInterval));
  // Rebuilt for each record shown, since the choice depends on which record it is and on what the
  // others follow.
  FillSequenceList(record);

  // Move.
  ShowRadio(m_controls, kMoveTypeRadios, record.MoveType);
  m_controls.SetColor(ids::kMoveColor, record.MoveTowardColor);
  m_controls.Redraw(ids::kMoveColor);
  // The kind of target decides which units the list holds, so the list is filled before a unit is
  // selected further down.
  const bool colorTarget = record.MoveTowardColor != -1;
  FillDistanceUnitCombo(m_controls, ids::kMoveStopUnits, colorTarget ? kPercentOfScreen : kLengthUnits);
  m_controls.SetSelection(ids::kMoveObjectName,
                          record.MoveTowardObjectName.empty() ? -1 : FindObject(record.MoveTowardObjectName));
  m_controls.SetText(ids::kMoveStopDistance, DistanceText(record.MoveStopDistance));
  m_controls.SetText(ids::kMoveDistance, DistanceText(record.MoveDistance));
  if (colorTarget) {
    // With a colour target, a unit chosen at all is shown as item 0, percent. A record with a
    // colour and unit 3 therefore shows item 0, and the next store writes 0.
    m_controls.SetSelection(ids::kMoveStopUnits, record.MoveStopDistanceUnits >= 0 ? 0 : -1);
  } else {
    SelectIndex(m_controls, ids::kMoveStopUnits, record.MoveStopDistanceUnits);
  }
  SelectIndex(m_controls, ids::kMoveDirection, record.MoveDirection);
  SelectIndex(m_controls, ids::kMoveDistanceUnits, record.MoveDistanceUnits);

  // Texts, record type and duration.
  for (const TextField& text : kTextFields) m_controls.SetText(text.id, record.*text.field);
  ShowRadio(m_controls, kRecordTypeRadios, record.RecordType);
  m_controls.SetSelection(ids::kRecordDuration, IndexOfValue(BehaviorRecordDurations, record.RecordDuration));

  // A set of radio buttons with none checked stays reachable by the Tab key at its first one.
  for (std::span<const int> radios : {std::span<const int>(kSoundLevelRadios), std::span<const int>(kMoveTypeRadios),
                                      std::span<const int>(kRecordTypeRadios)}) {
    if (CheckedRadio(m_controls, radios) < 0) m_controls.SetTabStop(radios.front(), true);
  }
}

// Reads the controls back into the record and tells whether anything changed. Fields without a
// control keep their values, because the record is updated in place and not built anew.
bool CBehaviorSet::LoadFromEditor(CBehavior& record) {
  const CBehavior before = record;
  for (const CheckField& check : kCheckFields) record.*check.field = m_controls.GetCheck(check.id) ? 1 : 0;

  record.SightType = CheckedRadio(m_controls, kSightTypeRadios);
  record.SightColor = m_controls.GetColor(ids::kSightColor);
  // Suppose the record names "ball" and nothing is selected. If the library has no "ball", the
  // name stays; if it has one, the user has cleared the choice and the name becomes empty. The
  // move object below follows the same rule.
  const int sightObject = m_controls.GetSelection(ids::kObjectLibrary);
  // No selection keeps a name the library lacks until the user picks an entry.
  if (sightObject >= 0 || FindObject(record.SightObjectName) >= 0) record.SightObjectName = ObjectNameAt(sightObject);

  record.SoundLevel = CheckedRadio(m_controls, kSoundLevelRadios);
  StoreTimeText(m_controls.GetText(ids::kTimeText), record);
  record.TimeModifier = m_controls.GetSelection(ids::kTimeModifier);
  record.TimeRepeatInterval = ValueAt(BehaviorRepeatIntervals, m_controls.GetSelection(ids::kTimeRepeat), -1);
  const int sequence = m_controls.GetSelection(ids::kSequenceAfter);
  // The list position is translated through m_sequenceSlots, so the list must have been filled by
  // FillSequenceList for this same record.
  record.SequenceAfter = sequence >= 0 && static_cast<std::size_t>(sequence) < m_sequenceSlots.size()
                             ? m_sequenceSlots[static_cast<std::size_t>(sequence)]
                             : -1;

  record.MoveType = CheckedRadio(m_controls, kMoveTypeRadios);
  record.MoveTowardColor = m_controls.GetColor(ids::kMoveColor);
  const int moveObject = m_controls.GetSelection(ids::kMoveObjectName);
  if (moveObject >= 0 || FindObject(record.MoveTowardObjectName) >= 0) {
    record.MoveTowardObjectName = ObjectNameAt(moveObject);
  }
  // Text that is not a number keeps the value (OnKillFocus refuses it with a message).
  if (const auto value = ParseDistanceText(m_controls.GetText(ids::kMoveStopDistance))) {
    record.MoveStopDistance = *value;
  }
  if (const auto value = ParseDistanceText(m_controls.GetText(ids::kMoveDistance))) record.MoveDistance = *value;
  record.MoveStopDistanceUnits = m_controls.GetSelection(ids::kMoveStopUnits);
  record.MoveDirection = m_controls.GetSelection(ids::kMoveDirection);
  record.MoveDistanceUnits = m_controls.GetSelection(ids::kMoveDistanceUnits);

  for (const TextField& text : kTextFields) record.*text.field = m_controls.GetText(text.id);
  record.RecordType = CheckedRadio(m_controls, kRecordTypeRadios);
  record.RecordDuration = ValueAt(BehaviorRecordDurations, m_controls.GetSelection(ids::kRecordDuration), 0);
  return record != before;
}

// Checks the form of the whole text before converting it, so trailing characters cannot slip
// through as part of a number. A blank text is the valid distance 0.0; no value is returned for
// anything that is not a finite number.
std::optional<double> ParseDistanceText(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return 0.0;
  // Sign, digits with at most one point, an optional exponent: nothing else.
  std::size_t at = text.front() == '+' || text.front() == '-' ? 1 : 0;
  // Digits on both sides of the point count together: "5." and ".5" pass, while "." and "-" end
  // with none and are refused.
  std::size_t digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (text[at] >= '0' && text[at] <= '9') {
      ++digits;
    } else if (text[at] == '.' && !point) {
      // A second point falls to the branch below and stops the scan. For "1.2.3" it stops at
      // position 3 of 5, and the end check refuses the text.
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t first = exponent;
    while (exponent < text.size() && text[exponent] >= '0' && text[exponent] <= '9') ++exponent;
    // An exponent mark needs at least one digit: "1e3" and "1e-3" pass, "1e" and "1e+" do not.
    if (exponent == first) return std::nullopt;
    at = exponent;
  }
  // Whatever the scan did not consume makes the text invalid: "12 cm" stops at the space after two
  // characters.
  if (at != text.size()) return std::nullopt;
  const double value = ParseFileDouble(text);
  // A well-formed text can still exceed the range of a double, such as "1e999"; an infinite result
  // is no distance.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Brings the selected record up to date with the screen. With nothing selected the controls belong
// to no record and are not read.
void CBehaviorSet::StoreSelected() {
  if (m_selectedBehavior >= 0) LoadFromEditor(Behavior(m_selectedBehavior));
}

// Leaves one behaviour and shows another. A slot out of range changes nothing, not even the stored
// state of the current one.
void CBehaviorSet::SelectBehavior(int slot) {
  if (slot < 0 || slot >= kBehaviorCount) return;
  // Has to come before the selection moves: the controls still show the old behaviour, and stored
  // later they would overwrite the new one.
  StoreSelected();
  m_selectedBehavior = slot;
  CBehavior& record = Behavior(slot);
  ShowInEditor(record);
  // From here the record is what the editor shows. A value the controls cannot show (out of its
  // range, more decimals than the edit has) changes on the first store; when the user has not
  // changed the record, the saved copy takes the same form, so that merely looking at it is
  // never an unsaved change.
  const bool unchanged = record == m_savedBehaviors[static_cast<std::size_t>(slot)];
  // For example, a sound level of 9 checks no radio button and is read back as -1. Without the
  // line below, that alone would make the record differ from its saved copy.
  LoadFromEditor(record);
  if (unchanged) m_savedBehaviors[static_cast<std::size_t>(slot)] = record;
  if (m_window != nullptr) m_window->RedrawTabStrip();
  // The rules read the check boxes, so they run after ShowInEditor has set them.
  UpdateConditionControls();
  UpdateActionControls();
  ApplySelectedBehaviorAvoidance();
}

}  // namespace orvo::behaviors
