#pragma once
// Live vision as the main window sees it (VisionPart): the object library, its index file, the
// recognition engine and, when the surroundings give what they need, the cameras with their
// threads and frame handlers. The object dialogs are attached later; until then every object
// dialog counts as cancelled.
//
// Files: the index objects/orvolib.ini and the recognition library objects/orvolib.bin in the
// program folder; the engine liborvolib.so in `engineFolder`. GUI thread only; the flags a
// camera thread reads are atomics.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/camera/camera_frames.h"
#include "app/camera/camera_vision.h"
#include "app/dialog/control_host.h"
#include "app/dialog/prompts.h"
#include "app/main_window/main_window_parts.h"
#include "app/objects/object_library.h"
#include "app/recognition/object_recognition.h"
#include "app/remote_packet_types.h"

namespace orvo::app {

inline constexpr const char* kErrorWritingLibraryIndex = "Error writing to object library file.";

struct LiveVisionEnvironment {
  ControlHost& controls;
  Prompts& prompts;
  std::string programFolder;  // with its trailing slash
  std::string engineFolder;   // absolute, without a trailing slash
  ProgressWindows* progress = nullptr;
  std::function<void()> endDialog;
  std::function<bool()> recognitionWanted;
  std::function<void()> saveTrainingSettings;
  // The cameras: their surroundings without the engine and the library, which live vision
  // supplies; nullopt: no cameras.
  std::optional<CameraVisionEnvironment> cameras;
  // The frame handlers' surroundings beyond the cameras, the library and the engine.
  CameraViewSink* views = nullptr;
};

class CLiveVision final : public VisionPart {
 public:
  explicit CLiveVision(LiveVisionEnvironment environment);
  ~CLiveVision() override;

  // --- VisionPart ---
  bool ReadLibraryIndex(const std::string& indexFile) override;
  bool MoveLibraryIndexFrom(const std::string& settingsFile) override;
  void SetSearchParameters() override { m_recognition.SetSearchParamsBySize(); }
  void MarkAllUntrained() override { m_library.MarkAllUntrained(); }
  void FillObjectNameCombo() override;
  void LoadEngineAndOpenCameras(bool report) override;
  void CloseVisionCamera() override;
  void CloseObstacleCamera() override;
  void UnloadRecognizer() override { m_recognition.UnloadRecognizer(); }
  void SetRecognitionOn(bool on) override {
    if (m_cameras) m_cameras->SetRecognitionOn(on);
  }
  // Running behaviours need recognition whatever the recognition button says: training runs
  // for them too. Training comes first, and the camera thread recognises after it.
  void SetRecognitionRequired(bool required);
  bool RecognitionRequired() const { return m_bRecognitionRequired.load(); }

  // Writes the index file; "Error writing to object library file." on failure. While the
  // library is a robot's (this PC controls it), the index goes to the robot instead, as
  // `packetType` (RP_LIBRARY_INDEX_UPDATE, _DELETE or _ADD) says what changed.
  bool SaveImageLibraryIndex(std::uint32_t packetType = RP_LIBRARY_INDEX_UPDATE);
  // The remote-control link of the index: `sendToRobot` sends it (nullopt: the library is this
  // PC's own, written here); `saved` follows every save here (a robot lists it again to its
  // controller).
  void SetIndexLink(std::function<std::optional<bool>(std::uint32_t packetType)> sendToRobot,
                    std::function<void()> saved) {
    m_sendIndexToRobot = std::move(sendToRobot);
    m_indexSaved = std::move(saved);
  }
  // The Delete button: pauses recognition while the selected object is deleted and the engine
  // retrained. True when an object was deleted.
  bool OnDeleteObject();
  // The Add button through the Add Object dialog, and an object added by the program from an
  // image file: the index is saved and the new object trained.
  bool OnAddObject();
  bool AddObjectFromFile(const std::string& imageFile, const std::string& name, float distance, int unit);
  // Trains the library's untrained objects (the recognition button asks for it).
  void TrainUntrainedObjects() { Train(false, false); }
  // Seams of the camera threads and the object dialogs, named as the main window knows them.
  void OnSnapshot();
  // A snapshot frame of the vision camera goes to the handler the main window's object
  // commands set (none: it is dropped).
  void SetSnapshotHandler(std::function<void(const CDib24Bitmap&)> handler) { m_onSnapshot = std::move(handler); }
  void OnSnapshotTaken(const CDib24Bitmap& frame) {
    if (m_onSnapshot) m_onSnapshot(frame);
  }
  // Trains what is untrained (all with `force`); with `leaveRunning` the vision thread, which
  // waits in a message of this thread, is not paused.
  void TrainRecognizer(bool leaveRunning, bool force) { Train(leaveRunning, force); }
  // The cameras and their frame handlers; null without cameras.
  CCameraVision* Cameras() { return m_cameras.get(); }
  CCameraFrames* Frames() { return m_frames.get(); }

  // Who fills the behaviour editor's object-name list from now on (the behaviour set, which
  // keeps the selection); until then the list is filled here.
  void SetObjectNameFiller(std::function<void()> fill) { m_fillObjectNames = std::move(fill); }

  CObjectLibrary& Library() { return m_library; }
  CObjectRecognition& Recognition() { return m_recognition; }
  // Read by the vision camera thread: recognition pauses while the library changes.
  bool LibraryChanging() const { return m_bLibraryChanging.load(); }
  const std::string& IndexFile() const { return m_indexFile; }

 private:
  void Train(bool leaveRunning, bool force);

  bool RecognitionWanted() const;

  LiveVisionEnvironment m_env;
  std::string m_indexFile;
  CObjectLibrary m_library;
  std::unique_ptr<CCameraVision> m_cameras;
  CObjectRecognition m_recognition;
  std::unique_ptr<CCameraFrames> m_frames;
  std::atomic<bool> m_bLibraryChanging{false};
  std::atomic<bool> m_bRecognitionRequired{false};
  std::function<void()> m_fillObjectNames;
  std::function<void(const CDib24Bitmap&)> m_onSnapshot;
  std::function<std::optional<bool>(std::uint32_t)> m_sendIndexToRobot;
  std::function<void()> m_indexSaved;
};

}  // namespace orvo::app
