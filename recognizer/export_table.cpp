// The library's one exported symbol: its entry points by ordinal.

#include "entry_points.h"

namespace {

// The array index is the ordinal, so entries must keep their order; slot 0 is null and real
// ordinals start at 1. Too many initialisers fail to compile, but too few silently leave null
// slots at the end.
void* const kEntryPoints[ORD_RECOGNIZER_TABLE_SIZE] = {
    nullptr,
    reinterpret_cast<void*>(&RecognizerCreateImage),
    reinterpret_cast<void*>(&RecognizerDrawImageFeatures),
    reinterpret_cast<void*>(&RecognizerDrawMatches),
    reinterpret_cast<void*>(&RecognizerFreePool),
    reinterpret_cast<void*>(&RecognizerGetFeatureList),
    reinterpret_cast<void*>(&RecognizerGetModelList),
    reinterpret_cast<void*>(&RecognizerLoadLibrary),
    reinterpret_cast<void*>(&RecognizerAddModel),
    reinterpret_cast<void*>(&RecognizerSaveLibrary),
    reinterpret_cast<void*>(&RecognizerRecognize),
    reinterpret_cast<void*>(&RecognizerSetSearchParams),
};

}  // namespace

// The returned table is static, so the caller must not free it. The count includes the empty slot
// 0, and a null count is accepted.
extern "C" __attribute__((visibility("default"))) void* const* orvolib_exports(unsigned* count) {
  if (count != nullptr) *count = ORD_RECOGNIZER_TABLE_SIZE;
  return kEntryPoints;
}
