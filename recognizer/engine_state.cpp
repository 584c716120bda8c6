/*
 * Holds the one engine state behind Engine() and chooses its vector path from the processor; a
 * reset assigns over the same object, so references to it stay valid while its pointers into the
 * pools are dropped.
 */
#include "engine_state.h"

namespace orvo::recognizer {
namespace {

EngineState MakeInitialState() {
  EngineState state;
  state.vectorPath = ProcessorHasVectorPath();
  return state;
}

EngineState g_engine = MakeInitialState();

}  // namespace

EngineState& Engine() { return g_engine; }

bool ProcessorHasAvx2() {
#if defined(__x86_64__)
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has;
#else
  return false;
#endif
}

bool ProcessorHasVectorPath() {
#if defined(__i386__) || defined(__x86_64__)
  // Reached while g_engine is being initialised, possibly before the runtime has filled in its
  // processor data, hence the explicit call.
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse") && __builtin_cpu_supports("mmx");
#else
  return false;
#endif
}

void ResetEngineState() { g_engine = MakeInitialState(); }

}  // namespace orvo::recognizer
