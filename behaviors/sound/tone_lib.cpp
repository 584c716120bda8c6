/*
 * Binds a sound library at run time and forwards calls to it: Open resolves the five functions and
 * sets m_bOpen only after a successful init, and the other methods test that flag before using a
 * function pointer, so on a closed object they do nothing or return false.
 */
#include "behaviors/sound/tone_lib.h"

#include <dlfcn.h>

namespace orvo::behaviors {
namespace {

template <class Fn>
Fn Lookup(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

}  // namespace

bool CToneLib::Open(const std::string& folder) {
  if (m_bOpen) return true;
  const std::string path = folder + "/" + kToneLibFileName;
  m_hToneLib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m_hToneLib == nullptr) return false;
  m_pfnInit = Lookup<InitFn>(m_hToneLib, "ToneLib_Init");
  m_pfnPlay = Lookup<PlayFn>(m_hToneLib, "ToneLib_Play");
  m_pfnBusy = Lookup<BusyFn>(m_hToneLib, "ToneLib_Busy");
  m_pfnStop = Lookup<VoidFn>(m_hToneLib, "ToneLib_Stop");
  m_pfnTerm = Lookup<VoidFn>(m_hToneLib, "ToneLib_Term");
  if (m_pfnInit != nullptr && m_pfnPlay != nullptr && m_pfnBusy != nullptr && m_pfnStop != nullptr &&
      m_pfnTerm != nullptr) {
    m_bOpen = m_pfnInit(nullptr) != 0;
  }
  // Reached both when a symbol is missing and when init returns zero. The term function is called
  // on neither path, and the null handle lets a later Open start afresh.
  if (!m_bOpen) {
    dlclose(m_hToneLib);
    m_hToneLib = nullptr;
  }
  return m_bOpen;
}

void CToneLib::Close() {
  if (!m_bOpen) return;
  m_pfnTerm();
  dlclose(m_hToneLib);
  m_hToneLib = nullptr;
  m_bOpen = false;
}

bool CToneLib::Play(const std::string& path) const { return m_bOpen && m_pfnPlay(path.c_str(), 1) != 0; }
bool CToneLib::Busy() const { return m_bOpen && m_pfnBusy() != 0; }
void CToneLib::Stop() const {
  if (m_bOpen) m_pfnStop();
}

}  // namespace orvo::behaviors
