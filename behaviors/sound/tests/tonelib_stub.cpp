// A stand-in for the sound library: playback "lasts" a number of polls of ToneLib_Busy that the
// test sets, and every call is recorded. Built once complete and once without ToneLib_Stop.

#include <string>

namespace {
int g_busyPolls = 0;
int g_remaining = 0;
int g_initResult = 1;
std::string g_calls;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void ToneLibStub_Set(int busyPolls, int initResult) {
  g_busyPolls = busyPolls;
  g_initResult = initResult;
  g_calls.clear();
}
__attribute__((visibility("default"))) const char* ToneLibStub_Calls() { return g_calls.c_str(); }

__attribute__((visibility("default"))) int ToneLib_Init(void* window) {
  g_calls += window == nullptr ? "Init(null);" : "Init(window);";
  return g_initResult;
}
__attribute__((visibility("default"))) int ToneLib_Play(const char* path, int flag) {
  g_calls += "Play(" + std::string(path) + "," + std::to_string(flag) + ");";
  g_remaining = g_busyPolls;
  return 1;
}
__attribute__((visibility("default"))) int ToneLib_Busy() {
  g_calls += "Busy;";
  return g_remaining-- > 0 ? 1 : 0;
}
#ifndef TONELIB_WITHOUT_STOP
__attribute__((visibility("default"))) void ToneLib_Stop() { g_calls += "Stop;"; }
#endif
__attribute__((visibility("default"))) void ToneLib_Term() { g_calls += "Term;"; }
}
