#include <cstdio>
#include <cstdlib>

#include "fuzz/support/fuzz_input.h"

namespace orvo::fuzz {

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz target property failed: %s\n", what);
  std::abort();  // the fuzzer keeps the input as a crash
}

}  // namespace orvo::fuzz
