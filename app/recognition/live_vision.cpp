#include "app/recognition/live_vision.h"

#include "app/main_window/control_ids.h"
#include "app/objects/default_names.h"
#include "app/objects/library_index.h"
#include "platform/text_file.h"

namespace orvo::app {

CLiveVision::CLiveVision(LiveVisionEnvironment environment)
    : m_env(std::move(environment)),
      m_indexFile(m_env.programFolder + "objects/orvolib.ini"),
      m_library(m_env.controls, m_env.prompts, m_env.programFolder),
      m_recognition(RecognitionEnvironment{m_env.prompts, m_library, m_env.progress, nullptr, m_env.engineFolder,
                                           m_env.programFolder + "objects/orvolib.bin", m_env.endDialog,
                                           m_env.recognitionWanted, [this] { SaveImageLibraryIndex(); },
                                           m_env.saveTrainingSettings, nullptr}) {}

CLiveVision::~CLiveVision() = default;

bool CLiveVision::ReadLibraryIndex(const std::string& indexFile) {
  m_indexFile = indexFile;
  return m_library.ReadIndex(indexFile, false);
}

bool CLiveVision::MoveLibraryIndexFrom(const std::string& settingsFile) {
  const platform::FileContents contents = platform::ReadWholeFile(settingsFile);
  if (contents.status != platform::FileContents::Status::Ok) return false;
  if (!m_library.ReadIndexText(contents.text) || m_library.Count() == 0) return false;
  return m_library.WriteIndex(m_indexFile);
}

void CLiveVision::FillObjectNameCombo() {
  m_env.controls.ResetItems(ids::kMoveObjectName);
  for (int i = 0; i < m_library.Count(); ++i) m_env.controls.AddItem(ids::kMoveObjectName, m_library.GetEntry(i)->m_name);
}

void CLiveVision::LoadEngineAndOpenCameras(bool /*report*/) {
  if (!m_recognition.IsLoaded()) {
    if (!m_recognition.LoadRecognizer()) return;
    m_recognition.LoadRecognizerLibrary();
  }
  Train(false, false);
}

void CLiveVision::Train(bool leaveRunning, bool force) { m_recognition.TrainRecognizer(leaveRunning, force); }

bool CLiveVision::SaveImageLibraryIndex() {
  if (m_library.WriteIndex(m_indexFile)) return true;
  m_env.prompts.Notify(kErrorWritingLibraryIndex);
  return false;
}

bool CLiveVision::OnDeleteObject() {
  m_bLibraryChanging.store(true);
  const bool deleted = m_library.DeleteSelected();
  if (deleted) {
    SaveImageLibraryIndex();
    Train(false, true);
    FillObjectNameCombo();
  }
  m_bLibraryChanging.store(false);
  return deleted;
}

bool CLiveVision::OnAddObject() {
  if (!m_library.AddViaDialog()) return false;
  m_env.controls.SetSelection(kObjectLibraryCombo, 0);
  SaveImageLibraryIndex();
  Train(false, false);
  FillObjectNameCombo();
  return true;
}

bool CLiveVision::AddObjectFromFile(const std::string& imageFile, const std::string& name, float distance,
                                    int unit) {
  if (m_library.FindByName(name) >= 0 ||
      !m_library.AddNewEntry(imageFile, name, false, distance, unit, 0, DefaultSoundFile(name, name), name, true)) {
    return false;
  }
  m_env.controls.SetSelection(kObjectLibraryCombo, 0);
  SaveImageLibraryIndex();
  Train(false, false);
  FillObjectNameCombo();
  return true;
}

}  // namespace orvo::app
