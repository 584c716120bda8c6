#pragma once
// The binding of the recognition engine liborvolib.so: the library is opened by absolute path,
// its one exported symbol gives the table of entry points by ordinal, and the eleven entry
// points are copied into RecognizerFunctions. A missing library or entry point is reported in
// a message box and the main window is ended; the binding then holds nothing, so no null entry
// point is ever called. GUI thread only.

#include <functional>
#include <string>

#include "app/dialog/prompts.h"
#include "orvolib.h"

namespace orvo::app {

inline constexpr const char* kEngineLibraryName = "liborvolib.so";
inline constexpr const char* kCannotLoadEngine = "Cannot load liborvolib.so.";
inline constexpr const char* kCannotFindEntryPoint = "Cannot find entry point %d in liborvolib.so.";

// The engine module and its entry points, in the order the main window keeps them. All null
// while no engine is loaded.
struct RecognizerFunctions {
  void* module = nullptr;
  RecognizerCreateImageFn RecognizerCreateImage = nullptr;          // 1
  RecognizerFreePoolFn RecognizerFreePool = nullptr;                // 4
  RecognizerAddModelFn RecognizerAddModel = nullptr;                // 8
  RecognizerRecognizeFn RecognizerRecognize = nullptr;              // 10
  RecognizerDrawMatchesFn RecognizerDrawMatches = nullptr;          // 3
  RecognizerDrawImageFeaturesFn RecognizerDrawImageFeatures = nullptr;  // 2
  RecognizerSaveLibraryFn RecognizerSaveLibrary = nullptr;          // 9
  RecognizerLoadLibraryFn RecognizerLoadLibrary = nullptr;          // 7
  RecognizerSetSearchParamsFn RecognizerSetSearchParams = nullptr;  // 11
  RecognizerGetModelListFn RecognizerGetModelList = nullptr;        // 6
  RecognizerGetFeatureListFn RecognizerGetFeatureList = nullptr;    // 5
};

class CRecognizerBinding {
 public:
  // `endDialog` ends the main window after a failure's message box.
  CRecognizerBinding(Prompts& prompts, std::function<void()> endDialog);
  ~CRecognizerBinding();
  CRecognizerBinding(const CRecognizerBinding&) = delete;
  CRecognizerBinding& operator=(const CRecognizerBinding&) = delete;

  // Opens `libraryPath` (absolute) and binds every entry point. On failure: "Cannot load
  // liborvolib.so." or "Cannot find entry point %d in liborvolib.so." (the first missing one,
  // error icon), the main window ends, nothing stays bound, false.
  bool Load(const std::string& libraryPath);
  // Frees the engine's library pool and closes the module, when loaded.
  void Unload();
  bool IsLoaded() const { return m_functions.module != nullptr; }
  const RecognizerFunctions& Functions() const { return m_functions; }

 private:
  void Fail(const std::string& text);

  Prompts& m_prompts;
  std::function<void()> m_endDialog;
  RecognizerFunctions m_functions;
};

}  // namespace orvo::app
