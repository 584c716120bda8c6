#pragma once
// CBehaviorSet: the main window's 96 behaviours, edited like a document. It owns the records
// and their saved copy, shows the selected one in the editor on the main window (through the
// control host) and stores it back, and runs the set commands: New, Open, Save, Save As, the
// unsaved-changes question, the title and the warning about objects the library lacks.
//
// The run engine drives `m_runState` (stopped by default); the editor only reads it for its
// enable rules. GUI thread only.

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/colors/color_button.h"
#include "app/dialog/control_host.h"
#include "app/dialog/prompts.h"
#include "app/main_window/main_window_parts.h"
#include "behaviors/behavior.h"
#include "behaviors/browse_dialogs.h"

namespace orvo::app {
class CObjectLibrary;
class CameraColorPick;
class ColorMenuPopup;
}  // namespace orvo::app

namespace orvo::behaviors {

class CRunEngine;

class AvoidanceSettingsTarget;

// How the editor's colour buttons choose a colour: the palette menu, the pick from a camera
// snapshot, and what follows a new sight colour (the colour targets are rebuilt). Any may be
// null: no menu means no choice, no pick means the camera item does nothing.
struct BehaviorColorChoice {
  app::ColorMenuPopup* menu = nullptr;
  app::CameraColorPick* cameraPick = nullptr;
  std::function<void()> rebuildColorTargets;
};

inline constexpr int kBehaviorCount = 96;
inline constexpr int kBehaviorsPerTab = 8;

// Run states of the behaviours.
inline constexpr int kRunStopped = 0;
inline constexpr int kRunTrying = 1;
inline constexpr int kRunTryingRemote = 2;
inline constexpr int kRunRunning = 3;

// Texts of the set commands.
inline constexpr const char* kSaveChangesQuestion =
    "You have made changes to the current set of behaviors.\n\nWould you like to save your changes?";
// Asked on a controlling PC before a set that came from the robot replaces a changed one.
inline constexpr const char* kSyncSaveQuestion =
    "Someone on the remote system has used the Try It or Run\nbuttons resulting in a set of behaviors being sent "
    "to\nyour system for synchronization.  You have made changes\nto the current set of behaviors.\n\nWould you "
    "like to save your changes?";
// The file a set received from the peer is saved to, in the program's folder.
inline constexpr const char* kReceiveBehaviorsFile = "$r-temp$.rbt";
inline constexpr const char* kCantFindFileText = "Can't find file %s.";
inline constexpr const char* kErrorReadingFileText = "Error reading file %s.";
inline constexpr const char* kErrorWritingFileText = "Error writing to file %s.";
// A distance edit that holds text other than a number.
inline constexpr const char* kEnterNumberText = "Please enter a number.";
inline constexpr const char* kReplaceFileQuestion = "%s already exists.\nDo you want to replace it?";
inline constexpr const char* kMissingObjectsHead =
    "The behavior file refers to the following image(s) which are not part\nof the current object "
    "library:\n\n";
inline constexpr const char* kMissingObjectsTail =
    "\nNote: If you save this file, the references to these objects may be lost.";
inline constexpr const char* kSaveActiveFieldsOnlyText = "Save only active fields";
inline constexpr const char* kBehaviorFileFilterName = "Orvo Robot Control Files";
inline constexpr const char* kAllFilesFilterName = "All Files";

// Message-box results of the set commands.
inline constexpr int kSaveDone = 1;
inline constexpr int kSaveCancelled = 2;
inline constexpr int kNothingToSave = 7;

// The value of a distance edit: empty text is 0; otherwise the whole text, blanks aside, must be
// a decimal number in the C locale ("2.5", "-1", "1e2"): nothing otherwise ("2,5", "2x").
std::optional<double> ParseDistanceText(std::string_view text);

class CBehaviorSet : public app::BehaviorPart {
 public:
  // `library`: the object library the names are checked against (null: none, every name is
  // missing).
  CBehaviorSet(app::ControlHost& controls, app::Prompts& prompts, const app::CObjectLibrary* library);

  // The main window, once it exists (title, program folder, LastBehaviorFileName).
  void AttachWindow(app::BehaviorWindow* window) { m_window = window; }
  // The run engine that runs this set (null: none).
  void AttachRunEngine(CRunEngine* engine) { m_runEngine = engine; }

  // The colour choice of the buttons 1012 and 1013 (the camera pick's chosen colour comes back
  // through OnColorPicked).
  void AttachColorChoice(BehaviorColorChoice choice);
  // The visual obstacle detector that the selected behaviour's avoidance settings go to
  // (null: none).
  void AttachAvoidanceTarget(AvoidanceSettingsTarget* detector) { m_avoidanceTarget = detector; }

  // --- BehaviorPart ---
  void FillEditorCombosAndStates() override;
  void SelectBehavior(int slot) override;
  int SelectedBehavior() const override { return m_selectedBehavior; }
  std::string GetBehaviorName(int slot) const override;
  bool DiffersFromDefault(int slot) const override;
  bool OnLButtonDown(int x, int y) override;
  int RunState() const override { return m_runState; }
  // The run engine's steps (behavior_set_run.cpp); nothing runs before one is attached.
  bool HasCurrentBehavior() const override;
  void SequencingStep() override;
  void CheckAllCompleted() override;
  void Stop() override;
  void OnActivateApp(bool active) override;
  bool QuerySaveBehaviors() override { return QuerySaveBehaviors(std::nullopt) != kSaveCancelled; }
  void OpenBehaviorFile(const std::string& path) override;
  // A set received from the remote-control peer, saved at `path`, replaces this one. On a
  // controlling PC a changed set is offered for saving first (kSyncSaveQuestion); Cancel keeps
  // it and stops, which tells the robot to stop too. The set is flagged as saved, has no file
  // (the title says so, Save asks for a name) and slot 0 is selected; a file that cannot be
  // read changes nothing (logged).
  void ReceiveBehaviors(const std::string& path);
  // True while the set is one received from another computer (until New or Open): its photo
  // and video names are then kept inside the program folder.
  bool FromPeer() const { return m_fromPeer; }

  // --- Set commands ---
  // Stores the editor, then asks `prompt` (default kSaveChangesQuestion) when the set changed:
  // kSaveDone or kSaveCancelled from the save, kNothingToSave for No or no changes,
  // kSaveCancelled for Cancel.
  int QuerySaveBehaviors(const std::optional<std::string>& prompt);
  void NewBehaviorSet();
  // kSaveDone, or kSaveCancelled when cancelled or failed.
  int SaveBehaviors(bool saveAs);
  // The command handlers: New (1015), Open (1007), Save (1008), Save As (1258), Reset (1014),
  // and the editor's check boxes and radio buttons. True when `id` is one of them.
  bool OnCommand(int id);
  static const std::vector<int>& CommandIds();

  bool IsBehaviorSetModified() const;
  void MarkBehaviorSetSaved();
  // The object names of the records that the library lacks, each once.
  std::set<std::string> CheckMissingObjects() const;

  // --- Editor ---
  // Shows the record in the editor's controls / stores the controls into it; LoadFromEditor
  // returns true when the record changed.
  void ShowInEditor(const CBehavior& record);
  bool LoadFromEditor(CBehavior& record);
  // Stores the editor into the selected record (nothing before the first selection).
  void StoreSelected();
  // The fixed lists of the editor, filled once.
  void FillBehaviorEditorCombos();
  // The object-name list of the move action (1113), from the library in its order.
  void FillObjectNameCombo();
  // The enable rules (run state, check boxes and radio buttons).
  void UpdateConditionControls();
  void UpdateActionControls();
  void UpdateObjectButtons();
  void UpdateBehaviorControls();
  // Renaming the selected tab in place.
  void StartTabNameEdit();
  void EndTabNameEdit();
  // Enter (true) or Escape (false) in a tab-name edit.
  void OnTabNameKey(bool enter);
  bool EditingTabName() const { return m_bEditingTabName; }
  // The text of an edit changed (the exclusive inputs).
  void OnEditChange(int id);
  // The user chose an entry of a list: the object name (1113), the direction (1134) or the
  // distance unit (1135) of the move action keep the target and unit lists consistent; the
  // object library's selection (1077) enables the object buttons.
  void OnSelectionChange(int id);
  // A colour became the move target: "% of screen" and no object.
  void SetMoveTargetToColor();
  // A control lost the focus (the tab-name edits end their edit; a distance edit that holds
  // no number gets its value back, with a message).
  void OnKillFocus(int id);
  // The Reset command (1014).
  void OnReset();
  // The selected behaviour's obstacle-avoidance settings to the detector.
  void ApplySelectedBehaviorAvoidance();

  // --- Colour buttons (1012 sight, 1013 move target) ---
  // The palette menu under the button with its colour as the current one: the colour chosen
  // (or the current one when dismissed) is stored in the button and returned. The camera item
  // starts a pick from a snapshot and returns app::kColorFromCamera with the button unchanged.
  app::COLORREF PickBehaviorColor(app::CColorButton& button);
  // A colour picked from the camera reached `button`.
  void OnColorPicked(app::CColorButton& button);
  // The vision thread's colour targets after an edit that may change them: through the run
  // engine when one is attached, else the colour choice's hook.
  void RebuildColorTargets();
  app::CColorButton& SightColorButton() { return m_sightColorButton; }
  app::CColorButton& MoveColorButton() { return m_moveColorButton; }

  // --- Browse buttons ---
  // 1018: a sound file for 1085 (program-relative when inside the program folder; the phrase
  // 1084 is emptied). 1006: a program for 1137, its arguments kept.
  void OnBrowseSoundFile();
  void OnBrowseRunFile();
  // The run dialog's starting places (found at first use unless given).
  void SetRunBrowseFolders(std::vector<RunBrowseFolder> folders) { m_runBrowseFolders = std::move(folders); }

  CBehavior& Behavior(int slot) { return m_behaviors.at(static_cast<std::size_t>(slot)); }
  const CBehavior& Behavior(int slot) const { return m_behaviors.at(static_cast<std::size_t>(slot)); }
  const std::string& BehaviorFileName() const { return m_behaviorFileName; }
  bool ActiveFieldsOnly() const { return m_bActiveFieldsOnly; }
  // The run engine sets the run state; the enable rules follow it.
  void SetRunState(int state) { m_runState = state; }

 private:
  void ShowMissingObjects(const std::set<std::string>& names);
  void SetTitle(const std::optional<std::string>& fileName);
  void RememberFile(const std::string& path);
  std::optional<std::string> ChooseSavePath();
  void OnOpen();
  void RefuseDistanceThatIsNoNumber(int id);
  void Notify(const char* format, const std::string& path);
  void FillSequenceList(const CBehavior& record);
  int FindObject(const std::string& name) const;
  std::string ObjectNameAt(int index) const;
  bool OnEditorCommand(int id);
  void ApplyEnableTable(bool condition);
  void OnColorButton(app::CColorButton& button);
  // A stored file name as a path of this system (relative ones lie in the program folder).
  std::string FullPath(const std::string& stored) const;

  app::ControlHost& m_controls;
  app::Prompts& m_prompts;
  const app::CObjectLibrary* m_library;
  app::BehaviorWindow* m_window = nullptr;
  CRunEngine* m_runEngine = nullptr;

  std::array<CBehavior, kBehaviorCount> m_behaviors;
  std::array<CBehavior, kBehaviorCount> m_savedBehaviors;
  std::string m_behaviorFileName;  // empty for a new set
  bool m_bActiveFieldsOnly = false;
  bool m_fromPeer = false;
  int m_selectedBehavior = -1;
  int m_runState = kRunStopped;
  // The slot of each item of the sequence list (1128), in list order.
  std::vector<int> m_sequenceSlots;
  bool m_bEditingTabName = false;
  bool m_bAskingTabName = false;

  // The colour buttons forward their colour to the controls 1012 and 1013, which hold it.
  app::CColorButton m_sightColorButton;
  app::CColorButton m_moveColorButton;
  BehaviorColorChoice m_colorChoice;
  AvoidanceSettingsTarget* m_avoidanceTarget = nullptr;
  std::optional<std::vector<RunBrowseFolder>> m_runBrowseFolders;
};

}  // namespace orvo::behaviors
