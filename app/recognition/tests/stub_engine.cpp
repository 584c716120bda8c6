// A stand-in for the recognition engine whose table has no entry point 8 (add model). Its
// other entries are never called: a binding that finds a hole binds nothing.

#include "orvolib.h"

namespace {

void Unused() {}

void* const kTable[ORD_RECOGNIZER_TABLE_SIZE] = {
    nullptr,
    reinterpret_cast<void*>(&Unused), reinterpret_cast<void*>(&Unused), reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused), reinterpret_cast<void*>(&Unused), reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused), nullptr, reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused), reinterpret_cast<void*>(&Unused),
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* const* orvolib_exports(unsigned* count) {
  if (count != nullptr) *count = ORD_RECOGNIZER_TABLE_SIZE;
  return kTable;
}
