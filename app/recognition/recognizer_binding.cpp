/*
 * Opens the engine's shared library, looks up its entry points by ordinal in the table its
 * exported function returns, and keeps them in m_functions. The module handle there doubles as the
 * loaded flag, so it is cleared together with the pointers. Load drops an earlier engine first,
 * and each of its failures goes through Fail, which undoes the half-made binding before reporting
 * it.
 */
#include "app/recognition/recognizer_binding.h"

#include <dlfcn.h>

#include "platform/number_text.h"

namespace orvo::app {
namespace {

// Records the first gap in binding order, not the lowest number: with ordinals 8 and 3 both
// absent, 8 is bound earlier and is the one reported.
template <class Fn>
bool Bind(void* const* table, unsigned count, unsigned ordinal, Fn& slot, int& missing) {
  void* entry = OrvolibEntryPoint(table, count, ordinal);
  slot = reinterpret_cast<Fn>(entry);
  if (entry == nullptr && missing == 0) missing = static_cast<int>(ordinal);
  return entry != nullptr;
}

}  // namespace

CRecognizerBinding::CRecognizerBinding(Prompts& prompts, std::function<void()> endDialog)
    : m_prompts(prompts), m_endDialog(std::move(endDialog)) {}

CRecognizerBinding::~CRecognizerBinding() { Unload(); }

// Closes the module directly, since Unload would call RecognizerFreePool, which may still be null
// here. The fields are cleared before the box appears, so code run from the box or from
// m_endDialog finds no engine loaded.
void CRecognizerBinding::Fail(const std::string& text) {
  if (m_functions.module != nullptr) ::dlclose(m_functions.module);
  m_functions = RecognizerFunctions{};
  m_prompts.MessageBox(MessageBoxRequest{text, PromptIcon::Stop});
  if (m_endDialog) m_endDialog();
}

bool CRecognizerBinding::Load(const std::string& libraryPath) {
  Unload();
  // A bare file name is refused here because dlopen would look for it in the system's search path.
  // RTLD_NOW makes an unresolved symbol fail at this point instead of at a later call.
  void* module = libraryPath.empty() || libraryPath.front() != '/'
                     ? nullptr
                     : ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    Fail(kCannotLoadEngine);
    return false;
  }
  m_functions.module = module;
  auto exports = reinterpret_cast<OrvolibExportsFn>(::dlsym(module, "orvolib_exports"));
  if (exports == nullptr) {
    Fail(kCannotLoadEngine);
    return false;
  }
  unsigned count = 0;
  void* const* table = exports(&count);
  int missing = 0;
  RecognizerFunctions& f = m_functions;
  Bind(table, count, ORD_RECOGNIZER_CREATE_IMAGE, f.RecognizerCreateImage, missing);
  Bind(table, count, ORD_RECOGNIZER_FREE_POOL, f.RecognizerFreePool, missing);
  Bind(table, count, ORD_RECOGNIZER_ADD_MODEL, f.RecognizerAddModel, missing);
  Bind(table, count, ORD_RECOGNIZER_RECOGNIZE, f.RecognizerRecognize, missing);
  Bind(table, count, ORD_RECOGNIZER_DRAW_MATCHES, f.RecognizerDrawMatches, missing);
  Bind(table, count, ORD_RECOGNIZER_DRAW_IMAGE_FEATURES, f.RecognizerDrawImageFeatures, missing);
  Bind(table, count, ORD_RECOGNIZER_SAVE_LIBRARY, f.RecognizerSaveLibrary, missing);
  Bind(table, count, ORD_RECOGNIZER_LOAD_LIBRARY, f.RecognizerLoadLibrary, missing);
  Bind(table, count, ORD_RECOGNIZER_SET_SEARCH_PARAMS, f.RecognizerSetSearchParams, missing);
  Bind(table, count, ORD_RECOGNIZER_GET_MODEL_LIST, f.RecognizerGetModelList, missing);
  Bind(table, count, ORD_RECOGNIZER_GET_FEATURE_LIST, f.RecognizerGetFeatureList, missing);
  if (missing != 0) {
    Fail(platform::FormatC(128, kCannotFindEntryPoint, missing));
    return false;
  }
  return true;
}

void CRecognizerBinding::Unload() {
  if (m_functions.module == nullptr) return;
  // Must come before dlclose, as the function's code lives in the module.
  m_functions.RecognizerFreePool(POOL_LIBRARY);
  ::dlclose(m_functions.module);
  m_functions = RecognizerFunctions{};
}

}  // namespace orvo::app
