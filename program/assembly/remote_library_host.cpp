/*
 * Keeps the object library, the combo's selection and the behaviours' object lists in step while
 * libraries and snapshots pass between a robot and its controller, and fetches a robot's camera
 * and voice names for the Settings command. Whatever changes the library here also refills the
 * name lists and updates the object buttons.
 */
#include "program/assembly/remote_library_host.h"

#include "app/main_window/control_ids.h"
#include "app/settings/avoidance_prefs_page.h"

namespace orvo::app {

void CRemoteLibraryHost::ReloadLibrary(Training training) {
  // The index is read first because training works on the objects it lists. A value other than the
  // two tested below reads the index without training.
  m_vision.ReadLibraryIndex(m_mainDlg.LibraryIndexFile());
  if (training == kTrainAll) {
    m_vision.TrainRecognizer(false, true);
  } else if (training == kTrainNew) {
    m_vision.TrainUntrainedObjects();
  }
  m_behaviors.FillObjectNameCombo();
  m_behaviors.UpdateObjectButtons();
}

bool CRemoteLibraryHost::LoadCalibrationImage(CDib24Bitmap& image) {
  app::LoadCalibrationImage(m_programFolder, image);
  // An image less than 2 pixels wide counts as not loaded.
  return image.Width() >= 2;
}

bool CRemoteLibraryHost::TakeSnapshot() {
  CCameraVision* cameras = m_vision.Cameras();
  if (cameras == nullptr || !cameras->VisionThreadRunning() || m_behaviors.RunState() != behaviors::kRunStopped) {
    return false;
  }
  cameras->RequestSnapshot();
  return true;
}

void CRemoteLibraryHost::LoadRemoteLibrary(const std::string& indexPath) {
  CObjectLibrary& library = m_vision.Library();
  // The selection is remembered by name, since the same object may stand at another index after
  // the read. If nothing was selected or the name is gone, no selection is set here.
  const std::string selected = library.GetSelectedName();
  library.ReadIndex(indexPath, true);
  const int index = selected.empty() ? -1 : library.FindByName(selected);
  if (index >= 0) m_controls.SetSelection(kObjectLibraryCombo, index);
  m_behaviors.FillObjectNameCombo();
  m_behaviors.UpdateObjectButtons();
}

void CRemoteLibraryHost::SnapshotObjectAdded() {
  m_controls.SetSelection(kObjectLibraryCombo, 0);
  m_behaviors.UpdateObjectButtons();
  m_mainDlg.SetPreferredDistanceUnits(m_mainDlg.PreferredDistanceUnits(), true);
  m_behaviors.FillObjectNameCombo();
}

bool CRemoteSettingsLink::RetrieveSettings(std::vector<std::string>& cameraNames,
                                           std::vector<std::string>& voiceNames) {
  remote::RobotNames names;
  // The caller's lists are replaced only on OK; any other result leaves them untouched.
  if (m_remote.Waits().RunRetrieveSettings(RP_SETTINGS_REQUEST, names) != remote::kDialogOk) return false;
  cameraNames = std::move(names.cameras);
  voiceNames = std::move(names.voices);
  return true;
}

}  // namespace orvo::app
