#pragma once
// The recognition engine as the main window uses it: loading and unloading liborvolib.so,
// the recognition library file objects/orvolib.bin, training the untrained objects of the
// object library with a progress window, the search parameters by the library's size, and two
// questions about single objects (their features for display, their distance from the camera).
//
// The engine is used by one caller at a time: a busy flag, set while any of these operations
// runs (including while a progress window lets the GUI thread handle events), turns away a
// call that would re-enter it. An unload asked for meanwhile (the window closing) cancels
// training and happens when the operation has ended. Training, feature queries and changes of
// the search parameters stop the vision camera thread first unless told otherwise. The engine
// never keeps a model whose tag could name another object: when every object is untrained and
// training does not run, the engine is emptied. GUI thread only; EngineBusy may be read from
// any thread.

#include <atomic>
#include <functional>
#include <string>

#include "app/dialog/prompts.h"
#include "app/objects/feature_list.h"
#include "app/objects/object_library.h"
#include "app/recognition/progress_window.h"
#include "app/recognition/recognizer_binding.h"

namespace orvo::app {

inline constexpr const char* kErrorWritingLibrary = "Error writing library.";
inline constexpr const char* kNoFeaturesText =
    "The object recognizer could not detect this object, so no features can be displayed.";
// The engine takes images up to this many pixels on a side.
inline constexpr int kMaxTrainingImageSide = 8192;
inline constexpr const char* kImageTooLargeToTrain =
    "The image of object %s is larger than 8192 pixels on a side, so the object cannot be recognized.";

struct RecognitionEnvironment {
  Prompts& prompts;
  CObjectLibrary& library;
  ProgressWindows* progress = nullptr;         // null: no windows are shown
  VisionThreadControl* visionThread = nullptr;  // null: there is no vision thread
  std::string engineFolder;                     // where liborvolib.so lies (absolute)
  std::string libraryFile;                      // the recognition library file
  std::function<void()> endDialog;              // ends the main window
  std::function<bool()> recognitionWanted;      // recognition on, or required
  std::function<void()> saveLibraryIndex;       // the index file (and a logged-in controller)
  std::function<void()> saveTrainingSettings;   // both training keys set to 1 and saved
  // Fills the list from the robot when the library's images live there; null: not possible.
  std::function<bool(int, CFeatureList*)> remoteFeatures;
};

class CObjectRecognition {
 public:
  explicit CObjectRecognition(RecognitionEnvironment environment);
  ~CObjectRecognition();
  CObjectRecognition(const CObjectRecognition&) = delete;
  CObjectRecognition& operator=(const CObjectRecognition&) = delete;

  // Opens and binds the engine, then sets the search parameters. False after the failure's
  // message box (the main window is then ended).
  bool LoadRecognizer();
  // While the engine is busy: training is cancelled and the unload waits until it has ended.
  void UnloadRecognizer();
  // An empty engine: unloaded and loaded again.
  bool ReloadRecognizer();
  bool IsLoaded() const { return m_binding.IsLoaded(); }
  const RecognizerFunctions& Functions() const { return m_binding.Functions(); }
  bool EngineBusy() const { return m_bEngineBusy.load(); }

  // 100 leaves checked while the library has fewer than 100 objects, else 400; threshold 0.1.
  // The engine is told only when the number changes, with the vision thread stopped unless it
  // waits for the caller (`leaveRunning`). The number of leaves (0 when no engine is loaded).
  int SetSearchParamsBySize(bool leaveRunning = false);
  // Reads the recognition library file with the loading window; a file that cannot be read
  // makes every object untrained. False when it was not read.
  bool LoadRecognizerLibrary();
  // Writes the recognition library file; "Error writing library." on failure.
  bool SaveRecognizerLibrary();
  // Trains the untrained objects that have an image (all of them, from an empty engine, when
  // none is trained), saves the library file, the index and the training settings. The user
  // may cancel in the progress window: what is done stays trained and saved, the rest stays
  // untrained. `leaveRunning`: the vision thread is not stopped (it is waiting for this call);
  // `force`: runs even when nothing is untrained.
  void TrainRecognizer(bool leaveRunning, bool force);
  // The features of object `index` for display; false with `errorText` when there are none.
  bool GetObjectFeatures(int index, CFeatureList* list, std::string* errorText);
  // The object's distance from the camera for a detection whose outline has the given squared
  // diagonal; 0 when the object has no distance, the diagonal is 0 or the image is empty.
  float EstimateObjectDistance(const CObjectLibraryEntry* entry, int squaredDiagonal) const;
  void SetVisionFrameWidth(int width) { m_visionFrameWidth = width; }

 private:
  class BusyScope;
  class VisionPause;

  void TrainUntrained(ProgressWindow* window);
  // Empties the engine when it may hold models of objects that are all untrained now.
  void DropStaleModels(bool leaveRunning);
  int ApplySearchParams();
  void UnloadIfAsked();

  RecognitionEnvironment m_env;
  CRecognizerBinding m_binding;
  std::atomic<bool> m_bEngineBusy{false};
  bool m_bUnloadAsked = false;
  bool m_bCancelAsked = false;
  int m_visionPauses = 0;  // VisionPause objects alive; only the outermost one acts
  int m_appliedLeaves = 0;  // the engine's leaves as last set; 0: not set since it was loaded
  int m_visionFrameWidth = 320;
};

}  // namespace orvo::app
