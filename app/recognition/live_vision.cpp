/*
 * Joins the object library, its index file, the recognition engine and the optional cameras behind
 * the main window's calls. A change to the library takes one path: the entry is added or deleted,
 * the index is saved or sent to the robot, the engine trains, and the object-name list is
 * refilled. The parts reach each other through callbacks that capture this object, so construction
 * and shutdown order both matter.
 */
#include "app/recognition/live_vision.h"

#include "app/main_window/control_ids.h"
#include "app/objects/default_names.h"
#include "app/objects/library_index.h"
#include "platform/text_file.h"

namespace orvo::app {

namespace {

// Stores both callbacks in the caller's environment before building from it; without an
// environment the result is null, which the rest of the class takes as no cameras.
std::unique_ptr<CCameraVision> MakeCameras(std::optional<CameraVisionEnvironment>& environment,
                                           std::function<const RecognizerFunctions*()> engine,
                                           std::function<bool()> libraryChanging) {
  if (!environment) return nullptr;
  environment->engine = std::move(engine);
  environment->libraryChanging = std::move(libraryChanging);
  return std::make_unique<CCameraVision>(*environment);
}

}  // namespace

// m_env comes first, since everything after it reads the moved-in settings, and m_cameras comes
// before m_recognition, which is given its pointer. The camera callbacks refer to members built
// later, so they must not run until construction ends.
CLiveVision::CLiveVision(LiveVisionEnvironment environment)
    : m_env(std::move(environment)),
      m_indexFile(m_env.programFolder + "objects/orvolib.ini"),
      m_library(m_env.controls, m_env.prompts, m_env.programFolder),
      m_cameras(MakeCameras(
          m_env.cameras,
          [this]() -> const RecognizerFunctions* {
            return m_recognition.IsLoaded() ? &m_recognition.Functions() : nullptr;
          },
          [this] { return m_bLibraryChanging.load(); })),
      m_recognition(RecognitionEnvironment{m_env.prompts, m_library, m_env.progress, m_cameras.get(), m_env.engineFolder,
                                           m_env.programFolder + "objects/orvolib.bin", m_env.endDialog,
                                           [this] { return RecognitionWanted(); }, [this] { SaveImageLibraryIndex(); },
                                           m_env.saveTrainingSettings, nullptr}) {
  if (!m_cameras) return;
  m_frames = std::make_unique<CCameraFrames>(CameraFramesEnvironment{
      m_env.cameras->dispatcher, m_env.controls, *m_cameras, m_library, m_env.cameras->sight,
      [this](const CObjectLibraryEntry* entry, int squaredDiagonal) {
        return m_recognition.EstimateObjectDistance(entry, squaredDiagonal);
      },
      m_env.views, nullptr, nullptr, [this](const CDib24Bitmap& frame) { OnSnapshotTaken(frame); }, nullptr,
      nullptr});
}

CLiveVision::~CLiveVision() {
  // The camera threads use the engine: they end before it goes.
  m_frames.reset();
  // Members are destroyed in reverse order, m_recognition before m_cameras, so the cameras must be
  // closed explicitly here.
  if (m_cameras) m_cameras->CloseCameras();
}

bool CLiveVision::RecognitionWanted() const {
  return m_bRecognitionRequired.load() || (m_env.recognitionWanted && m_env.recognitionWanted());
}

void CLiveVision::SetRecognitionRequired(bool required) {
  // Set before training, so that RecognitionWanted() already answers true if it is asked
  // meanwhile.
  m_bRecognitionRequired.store(required);
  if (required) Train(false, false);
  if (m_cameras) m_cameras->SetRecognitionRequired(required);
}

bool CLiveVision::ReadLibraryIndex(const std::string& indexFile) {
  m_indexFile = indexFile;
  return m_library.ReadIndex(indexFile, false);
}

bool CLiveVision::MoveLibraryIndexFrom(const std::string& settingsFile) {
  // An index file that is there but could not be read is not replaced.
  if (m_library.IndexProtected()) return false;
  const platform::FileContents contents = platform::ReadWholeFile(settingsFile);
  if (contents.status != platform::FileContents::Status::Ok) return false;
  // An empty result counts as nothing to move, so no index is written for it.
  if (!m_library.ReadIndexText(contents.text) || m_library.Count() == 0) return false;
  return m_library.WriteIndex(m_indexFile);
}

void CLiveVision::FillObjectNameCombo() {
  if (m_fillObjectNames) {
    m_fillObjectNames();
    return;
  }
  m_env.controls.ResetItems(ids::kMoveObjectName);
  for (int i = 0; i < m_library.Count(); ++i) m_env.controls.AddItem(ids::kMoveObjectName, m_library.GetEntry(i)->m_name);
}

void CLiveVision::LoadEngineAndOpenCameras(bool report) {
  if (!m_recognition.IsLoaded()) {
    if (!m_recognition.LoadRecognizer()) return;
    m_recognition.LoadRecognizerLibrary();
  }
  Train(false, false);
  // The window closed while the library loaded or trained: no cameras any more.
  if (!m_cameras || !m_recognition.IsLoaded()) return;
  m_cameras->OpenVisionCamera(report);
  m_recognition.SetVisionFrameWidth(m_cameras->VisionFrame().Width());
  m_cameras->OpenObstacleCamera(report);
}

void CLiveVision::CloseVisionCamera() {
  if (m_cameras) m_cameras->CloseVisionCamera();
}

void CLiveVision::CloseObstacleCamera() {
  if (m_cameras) m_cameras->CloseObstacleCamera();
}

void CLiveVision::OnSnapshot() {
  if (m_cameras && m_cameras->VisionThreadRunning()) m_cameras->RequestSnapshot();
}

void CLiveVision::Train(bool leaveRunning, bool force) { m_recognition.TrainRecognizer(leaveRunning, force); }

bool CLiveVision::SaveImageLibraryIndex(std::uint32_t packetType) {
  if (m_sendIndexToRobot) {
    // Tests whether there is an answer, not what it is: a failed send returns false without
    // writing the local file or showing the message, and only nullopt falls through to the local
    // save.
    if (const std::optional<bool> sent = m_sendIndexToRobot(packetType)) return *sent;
  }
  if (m_library.WriteIndex(m_indexFile)) {
    if (m_indexSaved) m_indexSaved();
    return true;
  }
  m_env.prompts.Notify(kErrorWritingLibraryIndex);
  return false;
}

bool CLiveVision::OnDeleteObject() {
  // Held through saving and training as well as the deletion; each path must reach the store
  // below, or recognition stays paused.
  m_bLibraryChanging.store(true);
  const bool deleted = m_library.DeleteSelected();
  if (deleted) {
    SaveImageLibraryIndex(RP_LIBRARY_INDEX_DELETE);
    Train(false, true);
    FillObjectNameCombo();
  }
  m_bLibraryChanging.store(false);
  return deleted;
}

bool CLiveVision::OnAddObject() {
  if (!m_library.AddViaDialog()) return false;
  // New entries go in at index 0, so this selects the object just added.
  m_env.controls.SetSelection(kObjectLibraryCombo, 0);
  SaveImageLibraryIndex();
  Train(false, false);
  FillObjectNameCombo();
  return true;
}

bool CLiveVision::AddObjectFromFile(const std::string& imageFile, const std::string& name, float distance,
                                    int unit) {
  // The name is looked up first, ignoring case: with "cup" present, "Cup" is refused. The new
  // entry starts untrained, so the unforced Train below picks it up.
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
