/*
 * Carries the user's object-library commands between live vision, the behaviours and the settings.
 * A snapshot takes two steps: the command only requests a frame, and the handler registered in the
 * constructor turns the frame into an object when it arrives. Modify and delete act on the
 * library's selected object and then carry its new or cleared name into the behaviours, which
 * refer to objects by name. The behaviours may be null, so each path checks for them first.
 */
#include "program/assembly/object_commands.h"

#include "app/main_window/control_ids.h"
#include "behaviors/behavior_set.h"
#include "platform/text_case.h"

namespace orvo::app {
ObjectCommands::ObjectCommands(ObjectCommandsEnvironment environment)
    : m_env(std::move(environment)) {
  m_env.vision.SetSnapshotHandler([this](const CDib24Bitmap& frame) { OnSnapshotTaken(frame); });
}

// The handler captures `this`, so it is taken out here; a frame arriving later would otherwise
// call into a destroyed object.
ObjectCommands::~ObjectCommands() { m_env.vision.SetSnapshotHandler(nullptr); }

bool ObjectCommands::OnSnapshot() {
  CCameraVision* cameras = m_env.vision.Cameras();
  if (cameras == nullptr || !cameras->VisionThreadRunning()) {
    m_env.prompts.Notify(kNoCameraPresent);
    return false;
  }
  if (m_env.behaviors != nullptr && m_env.behaviors->RunState() != behaviors::kRunStopped) return false;
  cameras->RequestSnapshot();
  return true;
}

void ObjectCommands::OnSnapshotTaken(const CDib24Bitmap& frame) {
  CObjectLibrary& library = m_env.vision.Library();
  if (!library.AddFromImage(frame, PreferredUnit())) return;
  m_env.controls.SetSelection(kObjectLibraryCombo, 0);
  if (m_env.behaviors != nullptr) m_env.behaviors->UpdateObjectButtons();
  m_env.vision.SaveImageLibraryIndex();
  SavePreferredUnit();
  // The vision thread waits in this message: it is left running.
  m_env.vision.TrainRecognizer(true, false);
  RefillObjectNames();
}

bool ObjectCommands::OnModifyObject() {
  CObjectLibrary& library = m_env.vision.Library();
  // Read before the dialog opens, because ModifySelected may change the name and the behaviours
  // can only be matched by the old one.
  const std::string oldName = library.GetSelectedName();
  if (!library.ModifySelected()) return false;
  RefillObjectNames();
  const std::string newName = library.GetSelectedName();
  // The editor's behaviour takes the new name from the library's and the name lists.
  if (!platform::EqualsIgnoringCase(oldName, newName) && m_env.behaviors != nullptr) {
    RenameInBehaviors(oldName, newName, m_env.behaviors->SelectedBehavior());
  }
  m_env.vision.SaveImageLibraryIndex();
  SavePreferredUnit();
  return true;
}

bool ObjectCommands::OnAddObject() {
  if (!m_env.vision.OnAddObject()) return false;
  SavePreferredUnit();
  return true;
}

bool ObjectCommands::OnDeleteObject() {
  // Copied before the deletion, which takes away the selected object that the name is read from.
  const std::string name = m_env.vision.Library().GetSelectedName();
  if (!m_env.vision.OnDeleteObject()) return false;
  if (m_env.behaviors != nullptr) {
    // The lists were refilled by name: neither keeps a place that now holds another object.
    RenameInBehaviors(name, std::string(), -1);
    m_env.behaviors->UpdateObjectButtons();
  }
  return true;
}

void ObjectCommands::RefillObjectNames() {
  if (m_env.behaviors != nullptr) {
    m_env.behaviors->FillObjectNameCombo();
  } else {
    m_env.vision.FillObjectNameCombo();
  }
}

void ObjectCommands::RenameInBehaviors(const std::string& oldName, const std::string& newName, int skipSlot) {
  // An empty old name would match each name field that is still empty and write `newName` into it.
  if (m_env.behaviors == nullptr || oldName.empty()) return;
  for (int slot = 0; slot < behaviors::kBehaviorCount; ++slot) {
    if (slot == skipSlot) continue;
    behaviors::CBehavior& record = m_env.behaviors->Behavior(slot);
    // The two fields are compared separately: with "Ball" renamed to "Cup", a slot holding "ball"
    // and "Box" ends up with "Cup" and "Box".
    for (std::string* name : {&record.SightObjectName, &record.MoveTowardObjectName}) {
      if (platform::EqualsIgnoringCase(*name, oldName)) *name = newName;
    }
  }
}

int ObjectCommands::PreferredUnit() const { return m_env.preferredUnit ? m_env.preferredUnit() : -1; }

void ObjectCommands::SavePreferredUnit() {
  if (m_env.savePreferredUnit) m_env.savePreferredUnit();
}

}  // namespace orvo::app
