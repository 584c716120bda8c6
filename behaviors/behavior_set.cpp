/*
 * Keeps the set of behaviours as a document with a live copy and a saved copy; the set counts as
 * modified while the two differ. Commands arrive through OnCommand, and New and Open first ask
 * about unsaved changes and go on unless the answer is kSaveCancelled. Opening reads a file into
 * the live records, saving writes them out, and both then bring the saved copy up to date. Edits
 * may still sit in the editor's controls, so the question and the save call StoreSelected before
 * they look at the records.
 */
#include "behaviors/behavior_set.h"

#include <cstdio>
#include <filesystem>

#include "app/app_log.h"
#include "app/main_window/control_ids.h"
#include "app/objects/object_library.h"
#include "behaviors/behavior_file.h"
#include "behaviors/message_text.h"
#include "platform/program_folder.h"

namespace orvo::behaviors {

namespace ids = app::ids;
using app::PromptAnswer;
using app::PromptButtons;

namespace {

std::vector<app::FileFilter> BehaviorFileFilters() {
  return {{kBehaviorFileFilterName, {"*.rbt"}}, {kAllFilesFilterName, {"*"}}};
}

std::string FileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Two paths name the same file when their components are equal, letter case included.
bool SamePath(const std::string& a, const std::string& b) {
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

std::string Capitalized(std::string text) {
  // ASCII capitals lie 32 below their small letters, so 'o' (111) becomes 'O' (79). Other first
  // characters are left alone.
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = static_cast<char>(text.front() - 32);
  return text;
}

bool FileExists(const std::string& path) {
  // With an error code the check does not throw on a file system error; it returns false, as for a
  // file that does not exist.
  std::error_code error;
  return std::filesystem::exists(platform::NativePath(path), error);
}

}  // namespace

CBehaviorSet::CBehaviorSet(app::ControlHost& controls, app::Prompts& prompts,
                           const app::CObjectLibrary* library)
    : m_controls(controls),
      m_prompts(prompts),
      m_library(library),
      m_sightColorButton(ids::kSightColor),
      m_moveColorButton(ids::kMoveColor) {
  for (app::CColorButton* button : {&m_sightColorButton, &m_moveColorButton}) {
    // The handler keeps this object's address, so the set must not move in memory. The id is
    // captured by value and outlives the loop.
    button->SetChangeHandler([this, id = button->Id()](app::COLORREF color) {
      m_controls.SetColor(id, static_cast<int>(color));
      m_controls.Redraw(id);
    });
  }
  // Both copies get their slot numbers here. NewBehaviorSet and MarkBehaviorSetSaved later assign
  // whole records without numbering them again.
  for (int slot = 0; slot < kBehaviorCount; ++slot) {
    Behavior(slot).m_slot = slot;
    m_savedBehaviors[static_cast<std::size_t>(slot)].m_slot = slot;
  }
}

// --- Set state -----------------------------------------------------------------------------

bool CBehaviorSet::IsBehaviorSetModified() const { return m_behaviors != m_savedBehaviors; }

void CBehaviorSet::MarkBehaviorSetSaved() { m_savedBehaviors = m_behaviors; }

std::string CBehaviorSet::GetBehaviorName(int slot) const {
  // Before the first selection m_selectedBehavior is itself -1, and the range check then gives an
  // empty name.
  if (slot == -1) slot = m_selectedBehavior;
  if (slot < 0 || slot >= kBehaviorCount) return {};
  return Behavior(slot).GetDisplayName();
}

bool CBehaviorSet::DiffersFromDefault(int slot) const {
  if (slot < 0 || slot >= kBehaviorCount) return false;
  return Behavior(slot) != CBehavior();
}

std::set<std::string> CBehaviorSet::CheckMissingObjects() const {
  std::set<std::string> known;
  if (m_library != nullptr) {
    for (int i = 0; i < m_library->Count(); ++i) known.insert(m_library->GetEntry(i)->m_name);
  }
  // Names must match the library exactly, letter case included. An empty name means that no object
  // is used.
  std::set<std::string> missing;
  for (const CBehavior& record : m_behaviors) {
    for (const std::string* name : {&record.SightObjectName, &record.MoveTowardObjectName}) {
      if (!name->empty() && known.count(*name) == 0) missing.insert(*name);
    }
  }
  return missing;
}

void CBehaviorSet::ShowMissingObjects(const std::set<std::string>& names) {
  if (names.empty()) return;
  std::string text = kMissingObjectsHead;
  for (const std::string& name : names) text += name + "\n";
  text += kMissingObjectsTail;
  m_prompts.Notify(text);
}

void CBehaviorSet::SetTitle(const std::optional<std::string>& fileName) {
  if (m_window != nullptr) m_window->SetTitleFileName(fileName);
}

void CBehaviorSet::RememberFile(const std::string& path) {
  m_behaviorFileName = path;
  if (m_window != nullptr) m_window->SetLastBehaviorFileName(path);
}

void CBehaviorSet::Notify(const char* format, const std::string& path) {
  m_prompts.Notify(Format(format, path));
}

// --- Commands ------------------------------------------------------------------------------


bool CBehaviorSet::OnCommand(int id) {
  switch (id) {
    case ids::kNew:
      // The enabled check comes first, so a disabled command asks nothing. It still returns true,
      // because the id belongs to this class.
      if (m_controls.IsEnabled(ids::kNew) && QuerySaveBehaviors(std::nullopt) != kSaveCancelled) {
        NewBehaviorSet();
      }
      return true;
    case ids::kOpen:
      if (m_controls.IsEnabled(ids::kOpen)) OnOpen();
      return true;
    case ids::kSave:
    case ids::kSaveAs:
      // Save and Save As share the enabled state of the Save As control.
      if (m_controls.IsEnabled(ids::kSaveAs)) SaveBehaviors(id == ids::kSaveAs);
      return true;
    case ids::kSightColor:
      OnColorButton(m_sightColorButton);
      return true;
    case ids::kMoveColor:
      OnColorButton(m_moveColorButton);
      return true;
    case ids::kPlayBrowse:
      OnBrowseSoundFile();
      return true;
    case ids::kRunBrowse:
      OnBrowseRunFile();
      return true;
    default:
      return OnEditorCommand(id);
  }
}

int CBehaviorSet::QuerySaveBehaviors(const std::optional<std::string>& prompt) {
  StoreSelected();
  if (!IsBehaviorSetModified()) return kNothingToSave;
  app::MessageBoxRequest box;
  box.text = prompt ? *prompt : kSaveChangesQuestion;
  box.buttons = PromptButtons::YesNoCancel;
  switch (m_prompts.MessageBox(box)) {
    // A save that fails, or whose file dialog is dismissed, also returns kSaveCancelled, so New
    // and Open then leave the set in place.
    case PromptAnswer::Yes: return SaveBehaviors(false);
    case PromptAnswer::No: return kNothingToSave;
    default: return kSaveCancelled;
  }
}

// Discards the records without asking; a caller that wants to offer a save has to call
// QuerySaveBehaviors first.
void CBehaviorSet::NewBehaviorSet() {
  for (CBehavior& record : m_behaviors) record = CBehavior();
  m_bActiveFieldsOnly = false;
  m_fromPeer = false;
  MarkBehaviorSetSaved();
  SetTitle(std::nullopt);
  m_behaviorFileName.clear();
  // With no slot selected StoreSelected stores nothing, so the old editor contents cannot land in
  // a fresh record when slot 0 is shown.
  m_selectedBehavior = -1;
  SelectBehavior(0);
}

void CBehaviorSet::OnOpen() {
  if (QuerySaveBehaviors(std::nullopt) == kSaveCancelled) return;
  app::FileDialogRequest request;
  request.title = "Open";
  request.initialPath = m_window != nullptr ? m_window->LastBehaviorFileName() : std::string();
  request.filters = BehaviorFileFilters();
  request.defaultExtension = "rbt";
  const std::optional<std::string> path = m_prompts.OpenFileDialog(request);
  if (!path) return;
  // Stopping waits until a file has been chosen; dismissing the dialog leaves a run going.
  Stop();
  OpenBehaviorFile(*path);
}

void CBehaviorSet::OpenBehaviorFile(const std::string& path) {
  if (!FileExists(path)) {
    Notify(kCantFindFileText, path);
    return;
  }
  RememberFile(path);
  // The file is read straight into the live records, so a failed read ends in a new set, not in
  // whatever was read so far. NewBehaviorSet also clears the file name remembered above, while the
  // window keeps it as the last one.
  if (const BehaviorFileResult result = ReadBehaviorFile(path, m_behaviors, m_bActiveFieldsOnly); !result) {
    NewBehaviorSet();
    // The reason goes to the log and under the message: which line, and what was wrong with it.
    const std::string reason = DescribeBehaviorFileResult(result);
    app::LogPrintf("Error reading file %s: %s.", path.c_str(), reason.c_str());
    m_prompts.Notify(Format(kErrorReadingFileText, path) + "\n\n" + Capitalized(reason) + ".");
    return;
  }
  m_fromPeer = false;
  // Collected from the records as read, before the editor shows one of them; the warning itself
  // comes last, when the new set is in place.
  const std::set<std::string> missing = CheckMissingObjects();
  SetTitle(FileNameOf(path));
  MarkBehaviorSetSaved();
  m_selectedBehavior = -1;
  SelectBehavior(0);
  ShowMissingObjects(missing);
}

std::optional<std::string> CBehaviorSet::ChooseSavePath() {
  app::FileDialogRequest request;
  request.title = "Save As";
  request.filters = BehaviorFileFilters();
  request.defaultExtension = "rbt";
  request.initialPath = m_behaviorFileName;
  if (request.initialPath.empty()) {
    request.initialPath = (m_window != nullptr ? m_window->ProgramFolder() : std::string()) + "behaviors";
  }
  // Declining to replace a file shows the dialog again; cancelling the dialog is the way out
  // without a path.
  while (true) {
    const std::optional<app::SaveDialogChoice> choice =
        m_prompts.SaveFileDialogWithCheckBox(request, kSaveActiveFieldsOnlyText, m_bActiveFieldsOnly);
    if (!choice) return std::nullopt;
    // Saving over the set's own file needs no question.
    if (!SamePath(choice->path, m_behaviorFileName) && FileExists(choice->path)) {
      app::MessageBoxRequest box;
      box.text = Format(kReplaceFileQuestion, choice->path);
      box.icon = app::PromptIcon::Exclamation;
      box.buttons = PromptButtons::YesNo;
      box.defaultButton = 1;
      if (m_prompts.MessageBox(box) != PromptAnswer::Yes) continue;
    }
    // Taken over once the path is settled, so a cancelled dialog keeps the earlier choice.
    // SaveBehaviors passes the new value to the writer right afterwards.
    m_bActiveFieldsOnly = choice->checked;
    return choice->path;
  }
}

int CBehaviorSet::SaveBehaviors(bool saveAs) {
  StoreSelected();
  // A set without a file name turns Save into Save As.
  if (m_behaviorFileName.empty()) saveAs = true;
  if (!saveAs) {
    // After a failed write the saved copy is not updated, so unsaved changes still count as
    // unsaved.
    if (!WriteBehaviorFile(m_behaviorFileName, m_behaviors, m_bActiveFieldsOnly)) {
      Notify(kErrorWritingFileText, m_behaviorFileName);
      return kSaveCancelled;
    }
    MarkBehaviorSetSaved();
    return kSaveDone;
  }
  const std::optional<std::string> path = ChooseSavePath();
  if (!path) return kSaveCancelled;
  if (!WriteBehaviorFile(*path, m_behaviors, m_bActiveFieldsOnly)) {
    Notify(kErrorWritingFileText, *path);
    return kSaveCancelled;
  }
  // The name and title change after the write has succeeded; a failed Save As leaves the set tied
  // to its earlier file.
  RememberFile(*path);
  SetTitle(FileNameOf(*path));
  MarkBehaviorSetSaved();
  return kSaveDone;
}

}  // namespace orvo::behaviors
