#include "app/recognition/object_recognition.h"

#include <cmath>
#include <vector>

#include "app/app_log.h"
#include "app/recognition/engine_image.h"
#include "platform/number_text.h"

namespace orvo::app {

// Marks the engine busy for its life; Acquired() is false when it already was. An unload
// asked for meanwhile happens when the scope ends.
class CObjectRecognition::BusyScope {
 public:
  explicit BusyScope(CObjectRecognition& owner)
      : m_owner(owner), m_acquired(!owner.m_bEngineBusy.exchange(true)) {}
  ~BusyScope() {
    if (!m_acquired) return;
    m_owner.m_bEngineBusy.store(false);
    m_owner.UnloadIfAsked();
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  bool Acquired() const { return m_acquired; }

 private:
  CObjectRecognition& m_owner;
  bool m_acquired;
};

// Stops the vision thread for its life when it runs (unless told to leave it: it waits for the
// caller), and starts it again at the end, unless the engine is to be unloaded by then (the
// window is closing). Only the outermost pause acts: one inside another (the engine reloaded
// within training, say) must neither start a thread that the outer one stopped nor stop and
// start one that waits for the caller, since a thread started there would recognise while the
// caller still uses the engine.
class CObjectRecognition::VisionPause {
 public:
  VisionPause(CObjectRecognition& owner, bool leaveRunning)
      : m_owner(owner),
        m_thread(owner.m_visionPauses++ == 0 && !leaveRunning ? owner.m_env.visionThread : nullptr),
        m_wasRunning(m_thread != nullptr && m_thread->IsRunning()) {
    if (m_wasRunning) m_thread->Stop();
  }
  ~VisionPause() {
    --m_owner.m_visionPauses;
    if (m_wasRunning && !m_owner.m_bUnloadAsked) m_thread->Start();
  }
  VisionPause(const VisionPause&) = delete;
  VisionPause& operator=(const VisionPause&) = delete;

 private:
  CObjectRecognition& m_owner;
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
  m_appliedLeaves = 0;
  SetSearchParamsBySize();
  return true;
}

void CObjectRecognition::UnloadRecognizer() {
  if (m_bEngineBusy.load()) {
    // A progress window's pump runs this under the operation: it ends first.
    m_bUnloadAsked = true;
    m_bCancelAsked = true;
    return;
  }
  m_binding.Unload();
  m_appliedLeaves = 0;
}

void CObjectRecognition::UnloadIfAsked() {
  if (!m_bUnloadAsked) return;
  m_bUnloadAsked = false;
  m_binding.Unload();
  m_appliedLeaves = 0;
}

bool CObjectRecognition::ReloadRecognizer() {
  // Also from inside training, which holds the busy flag.
  m_binding.Unload();
  m_appliedLeaves = 0;
  return LoadRecognizer();
}

int CObjectRecognition::ApplySearchParams() {
  if (!IsLoaded()) return 0;
  const int leaves = m_env.library.Count() < 100 ? 100 : 400;
  if (leaves != m_appliedLeaves) {
    Functions().RecognizerSetSearchParams(leaves, 0.1f);
    m_appliedLeaves = leaves;
  }
  return leaves;
}

int CObjectRecognition::SetSearchParamsBySize(bool leaveRunning) {
  if (!IsLoaded()) return 0;
  const int leaves = m_env.library.Count() < 100 ? 100 : 400;
  if (leaves == m_appliedLeaves) return leaves;
  // The camera thread reads the parameters while it recognises.
  VisionPause pause(*this, leaveRunning);
  return ApplySearchParams();
}

bool CObjectRecognition::LoadRecognizerLibrary() {
  BusyScope busy(*this);
  if (!busy.Acquired() || !IsLoaded()) return false;
  std::unique_ptr<ProgressWindow> window;
  if (m_env.progress != nullptr) window = m_env.progress->Open(ProgressKind::LoadingModel);
  const bool loaded = Functions().RecognizerLoadLibrary(m_env.libraryFile.c_str(), OnLoadProgress, window.get()) != 0;
  if (!loaded && m_env.library.UntrainedCount() < m_env.library.Count()) {
    LogPrintf("The recognition library file %s could not be loaded: the objects are trained again from their images.",
              m_env.libraryFile.c_str());
    m_env.library.MarkAllUntrained();
  }
  return loaded;
}

bool CObjectRecognition::SaveRecognizerLibrary() {
  if (!IsLoaded()) return false;
  if (Functions().RecognizerSaveLibrary(m_env.libraryFile.c_str()) != 0) return true;
  m_env.prompts.Notify(kErrorWritingLibrary);
  return false;
}

void CObjectRecognition::DropStaleModels(bool leaveRunning) {
  CObjectLibrary& library = m_env.library;
  if (!IsLoaded() || library.UntrainedCount() != library.Count() || Functions().RecognizerGetModelList() == nullptr) {
    return;
  }
  VisionPause pause(*this, leaveRunning);
  ReloadRecognizer();
}

void CObjectRecognition::TrainRecognizer(bool leaveRunning, bool force) {
  CObjectLibrary& library = m_env.library;
  if (library.ImagesElsewhere()) return;
  BusyScope busy(*this);
  if (!busy.Acquired() || !IsLoaded()) return;
  if (!m_env.recognitionWanted || !m_env.recognitionWanted()) {
    DropStaleModels(leaveRunning);
    return;
  }
  if (library.TrainableCount() == 0 && !force) {
    // Only the models the engine holds: nothing to save.
    if (library.UntrainedCount() == library.Count()) DropStaleModels(leaveRunning);
    SetSearchParamsBySize(leaveRunning);
    return;
  }
  {
    VisionPause pause(*this, leaveRunning);
    // Stopping the vision thread handles messages: the window may be closing by now.
    if (m_bUnloadAsked) return;
    if (library.UntrainedCount() == library.Count() && !ReloadRecognizer()) return;
    std::unique_ptr<ProgressWindow> window;
    if (m_env.progress != nullptr) {
      window = m_env.progress->Open(ProgressKind::Training);
      window->SetRange(library.TrainableCount());
    }
    m_bCancelAsked = false;
    TrainUntrained(window.get());
    if (!m_bUnloadAsked) {
      if (window) window->SetText(kSavingModelText);
      SaveRecognizerLibrary();
      if (m_env.saveLibraryIndex) m_env.saveLibraryIndex();
      if (m_env.saveTrainingSettings) m_env.saveTrainingSettings();
    }
    // Set while the vision thread is still stopped (or waits for this call).
    ApplySearchParams();
  }  // the window goes, and the vision thread starts again when it was stopped
}

void CObjectRecognition::TrainUntrained(ProgressWindow* window) {
  CObjectLibrary& library = m_env.library;
  const RecognizerFunctions& f = Functions();
  const int count = library.Count();
  std::vector<std::string> tooLarge;
  int done = 0;
  for (int index = 0; index < count; ++index) {
    CObjectLibraryEntry* entry = library.GetEntry(index);
    // An entry without its image stays as it is: a model it has keeps its tag.
    if (entry->m_bTrained || !entry->HasImage()) continue;
    if (window) {
      window->SetPosition(++done);
      window->Pump();
      if (window->CancelRequested()) m_bCancelAsked = true;
    }
    if (m_bCancelAsked) break;  // the rest stays untrained
    if (library.Count() != count) {  // the library changed meanwhile: train it all next time
      library.MarkAllUntrained();
      break;
    }
    const auto tooLargeToTrain = [](int width, int height) {
      return width > kMaxTrainingImageSide || height > kMaxTrainingImageSide;
    };
    // Only the thumbnail stays in memory: the image is read again for its model (unless its
    // size says already that no model can be made; the file may have changed since).
    CDib24Bitmap image;
    if (!tooLargeToTrain(entry->m_imageWidth, entry->m_imageHeight) && !library.ReadFullImage(*entry, &image)) {
      LogPrintf("Could not read image file %s: object %s stays untrained.", entry->m_imageFile.c_str(),
                entry->m_name.c_str());
      continue;
    }
    if (image.IsEmpty() || tooLargeToTrain(image.Width(), image.Height())) {
      tooLarge.push_back(entry->m_name);
      continue;  // no model can be made: untrained, and said so
    }
    const int tag = library.TagOf(index);
    int trainedSize = 0;
    // The training image comes from the caller's pool and goes as soon as its model is made.
    RecognizerImage* engineImage = f.RecognizerCreateImage(image.Height(), image.Width(), POOL_CALLER);
    if (engineImage != nullptr) {
      FillEngineImage(image, *engineImage);
      engineImage->tag = tag;
      f.RecognizerAddModel(engineImage, 1);
      trainedSize = TrainedSizeOf(f, tag);
    }
    f.RecognizerFreePool(POOL_CALLER);
    library.MarkTrained(entry, trainedSize);
  }
  if (m_bUnloadAsked) return;
  for (const std::string& name : tooLarge) {
    m_env.prompts.Notify(platform::FormatC(name.size() + 128, kImageTooLargeToTrain, name.c_str()),
                         PromptIcon::Exclamation);
  }
}

bool CObjectRecognition::GetObjectFeatures(int index, CFeatureList* list, std::string* errorText) {
  errorText->clear();
  CObjectLibrary& library = m_env.library;
  if (library.ImagesElsewhere()) return m_env.remoteFeatures && m_env.remoteFeatures(index, list);
  const CObjectLibraryEntry* entry = library.GetEntry(index);
  BusyScope busy(*this);
  if (entry == nullptr || !busy.Acquired() || !IsLoaded()) {
    *errorText = kNoFeaturesText;
    return false;
  }
  CDib24Bitmap image;
  if (!library.ReadFullImage(*entry, &image)) {
    *errorText = kNoFeaturesText;
    return false;
  }
  VisionPause pause(*this, false);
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
  if (entry == nullptr || entry->m_distance == 0.0f || squaredDiagonal <= 0 || entry->m_imageWidth <= 0) {
    return 0.0f;
  }
  const double scale = std::sqrt(static_cast<double>(entry->m_trainedSize) / squaredDiagonal);
  return static_cast<float>(entry->m_distance * scale * m_visionFrameWidth / entry->m_imageWidth);
}

}  // namespace orvo::app
