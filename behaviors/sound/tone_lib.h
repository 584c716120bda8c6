#pragma once
// The optional sound library "tonelib": a shared library outside this program, loaded by
// absolute path from the program's folder as libtonelib.so, offering five C functions:
//   int  ToneLib_Init(void* window)             non-zero on success (we pass no window)
//   int  ToneLib_Play(const char* path, int 1)  non-zero when playback started
//   int  ToneLib_Busy(void)                     non-zero while playing
//   void ToneLib_Stop(void)
//   void ToneLib_Term(void)
// Only when all five exist is it initialised; it counts as open when that succeeds.

#include <string>

namespace orvo::behaviors {

inline constexpr const char* kToneLibFileName = "libtonelib.so";

class CToneLib {
 public:
  CToneLib() = default;
  ~CToneLib() { Close(); }
  CToneLib(const CToneLib&) = delete;
  CToneLib& operator=(const CToneLib&) = delete;

  // Loads `folder`/libtonelib.so (folder without a trailing slash) when not open; true when open.
  bool Open(const std::string& folder);
  // ToneLib_Term and unload, when open.
  void Close();
  bool IsOpen() const { return m_bOpen; }

  bool Play(const std::string& path) const;
  bool Busy() const;
  void Stop() const;

 private:
  using InitFn = int (*)(void*);
  using PlayFn = int (*)(const char*, int);
  using BusyFn = int (*)();
  using VoidFn = void (*)();

  void* m_hToneLib = nullptr;
  InitFn m_pfnInit = nullptr;
  PlayFn m_pfnPlay = nullptr;
  BusyFn m_pfnBusy = nullptr;
  VoidFn m_pfnStop = nullptr;
  VoidFn m_pfnTerm = nullptr;
  bool m_bOpen = false;
};

}  // namespace orvo::behaviors
