#include "app/recognition/object_recognition.h"

#include <cmath>

#include "app/recognition/engine_image.h"

namespace orvo::app {

// Marks the engine busy for its life; Acquired() is false when it already was.
class CObjectRecognition::BusyScope {
 public:
  explicit BusyScope(std::atomic<bool>& busy) : m_busy(busy), m_acquired(!busy.exchange(true)) {}
  ~BusyScope() {
    if (m_acquired) m_busy.store(false);
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  bool Acquired() const { return m_acquired; }

 private:
  std::atomic<bool>& m_busy;
  bool m_acquired;
};

// Stops the vision thread for its life when it runs (unless told to leave it), and starts it
// again at the end.
class CObjectRecognition::VisionPause {
 public:
  VisionPause(VisionThreadControl* thread, bool leaveRunning)
      : m_thread(leaveRunning ? nullptr : thread), m_wasRunning(m_thread != nullptr && m_thread->IsRunning()) {
    if (m_wasRunning) m_thread->Stop();
  }
  ~VisionPause() {
    if (m_wasRunning) m_thread->Start();
  }
  VisionPause(const VisionPause&) = delete;
  VisionPause& operator=(const VisionPause&) = delete;

 private:
  VisionThreadControl* m_thread;
  bool m_wasRunning;
};

namespace {

void OnLoadProgress(void* user, int done, int total) {
  auto* window = static_cast<ProgressWindow*>(user);
  if (window == nullptr) return;
  if (done == 0) window->SetRange(total);
  window->SetPosition(done);
  window->Pump();
}

void AppendFeatureLine(void* user, int x0, int y0, int x1, int y1, int kind) {
  if (kind == 1) static_cast<CFeatureList*>(user)->Add(x0, y0, x1, y1);
}

int TrainedSizeOf(const RecognizerFunctions& f, int tag) {
  for (const RecognizerModel* m = f.RecognizerGetModelList(); m != nullptr; m = m->next) {
    if (m->tag == tag) return m->rows * m->rows + m->cols * m->cols;
  }
  return 0;  // no textured part, or merged into another model
}

}  // namespace

CObjectRecognition::CObjectRecognition(RecognitionEnvironment environment)
    : m_env(std::move(environment)), m_binding(m_env.prompts, m_env.endDialog) {}

CObjectRecognition::~CObjectRecognition() = default;

bool CObjectRecognition::LoadRecognizer() {
  if (!m_binding.Load(m_env.engineFolder + "/" + kEngineLibraryName)) return false;
  SetSearchParamsBySize();
  return true;
}

void CObjectRecognition::UnloadRecognizer() { m_binding.Unload(); }

bool CObjectRecognition::ReloadRecognizer() {
  UnloadRecognizer();
  return LoadRecognizer();
}

int CObjectRecognition::SetSearchParamsBySize() {
  if (!IsLoaded()) return 0;
  const int leaves = m_env.library.Count() < 100 ? 100 : 400;
  Functions().RecognizerSetSearchParams(leaves, 0.1f);
  return leaves;
}

bool CObjectRecognition::LoadRecognizerLibrary() {
  BusyScope busy(m_bEngineBusy);
  if (!busy.Acquired() || !IsLoaded()) return false;
  std::unique_ptr<ProgressWindow> window;
  if (m_env.progress != nullptr) window = m_env.progress->Open(ProgressKind::LoadingModel);
  const bool loaded = Functions().RecognizerLoadLibrary(m_env.libraryFile.c_str(), OnLoadProgress, window.get()) != 0;
  if (!loaded && m_env.library.UntrainedCount() < m_env.library.Count()) m_env.library.MarkAllUntrained();
  return loaded;
}

bool CObjectRecognition::SaveRecognizerLibrary() {
  if (!IsLoaded()) return false;
  if (Functions().RecognizerSaveLibrary(m_env.libraryFile.c_str()) != 0) return true;
  m_env.prompts.Notify(kErrorWritingLibrary);
  return false;
}

void CObjectRecognition::TrainRecognizer(bool leaveRunning, bool force) {
  CObjectLibrary& library = m_env.library;
  if (library.ImagesElsewhere() || !m_env.recognitionWanted || !m_env.recognitionWanted()) return;
  BusyScope busy(m_bEngineBusy);
  if (!busy.Acquired() || !IsLoaded()) return;
  if (library.UntrainedCount() == 0 && !force) {
    SetSearchParamsBySize();
    return;
  }
  {
    VisionPause pause(m_env.visionThread, leaveRunning);
    if (library.UntrainedCount() == library.Count() && !ReloadRecognizer()) return;
    std::unique_ptr<ProgressWindow> window;
    if (m_env.progress != nullptr) {
      window = m_env.progress->Open(ProgressKind::Training);
      window->SetRange(library.UntrainedCount());
    }
    const RecognizerFunctions& f = Functions();
    const int count = library.Count();
    int done = 0;
    for (int index = 0; index < count; ++index) {
      CObjectLibraryEntry* entry = library.GetEntry(index);
      if (entry->m_bTrained) continue;
      if (window) {
        window->SetPosition(++done);
        window->Pump();
      }
      if (library.Count() != count) {  // the library changed meanwhile: train it all next time
        library.MarkAllUntrained();
        break;
      }
      const int tag = library.TagOf(index);
      int trainedSize = 0;
      // The training image comes from the caller's pool and goes as soon as its model is made.
      RecognizerImage* image =
          f.RecognizerCreateImage(entry->m_image.Height(), entry->m_image.Width(), POOL_CALLER);
      if (image != nullptr) {
        FillEngineImage(entry->m_image, *image);
        image->tag = tag;
        f.RecognizerAddModel(image, 1);
        trainedSize = TrainedSizeOf(f, tag);
      }
      f.RecognizerFreePool(POOL_CALLER);
      library.MarkTrained(entry, trainedSize);
    }
    if (window) window->SetText(kSavingModelText);
    SaveRecognizerLibrary();
    if (m_env.saveLibraryIndex) m_env.saveLibraryIndex();
    if (m_env.saveTrainingSettings) m_env.saveTrainingSettings();
  }  // the window goes, and the vision thread starts again when it was stopped
  SetSearchParamsBySize();
}

bool CObjectRecognition::GetObjectFeatures(int index, CFeatureList* list, std::string* errorText) {
  errorText->clear();
  CObjectLibrary& library = m_env.library;
  if (library.ImagesElsewhere()) return m_env.remoteFeatures && m_env.remoteFeatures(index, list);
  const CObjectLibraryEntry* entry = library.GetEntry(index);
  BusyScope busy(m_bEngineBusy);
  if (entry == nullptr || !busy.Acquired() || !IsLoaded()) {
    *errorText = kNoFeaturesText;
    return false;
  }
  VisionPause pause(m_env.visionThread, false);
  const CDib24Bitmap image = entry->m_image;
  const RecognizerFunctions& f = Functions();
  RecognizerImage* engineImage = f.RecognizerCreateImage(image.Height(), image.Width(), POOL_CALLER);
  RecognizerMatch* matches = nullptr;
  if (engineImage != nullptr) {
    FillEngineImage(image, *engineImage);
    matches = f.RecognizerRecognize(engineImage, 0);
  }
  const RecognizerMatch* chosen = matches;
  for (const RecognizerMatch* m = matches; m != nullptr; m = m->next) {
    if (m->model != nullptr && m->model->tag == library.TagOf(index)) {
      chosen = m;
      break;
    }
  }
  bool found = false;
  if (chosen == nullptr) {
    *errorText = kNoFeaturesText;
  } else {
    list->Allocate(chosen->model != nullptr ? chosen->model->featureCount : 0);
    RecognizerMatch single = *chosen;
    single.next = nullptr;
    f.RecognizerDrawMatches(0, &single, 0, AppendFeatureLine, list);
    found = true;
  }
  f.RecognizerFreePool(POOL_CALLER);
  return found;
}

float CObjectRecognition::EstimateObjectDistance(const CObjectLibraryEntry* entry, int squaredDiagonal) const {
  if (entry == nullptr || entry->m_distance == 0.0f || squaredDiagonal <= 0 || entry->m_image.Width() <= 0) {
    return 0.0f;
  }
  const double scale = std::sqrt(static_cast<double>(entry->m_trainedSize) / squaredDiagonal);
  return static_cast<float>(entry->m_distance * scale * m_visionFrameWidth / entry->m_image.Width());
}

}  // namespace orvo::app
