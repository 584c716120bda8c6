// The built shared library: its one exported symbol, its ordinal table, and a round of use
// through it as the program uses it.

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "orvolib.h"

namespace {

// Loads the shared library at run time with dlopen and examines what a client can see of it. One
// test compares the symbol names that nm prints with the expected set. The other two look up
// orvolib_exports, call it for the table and its slot count, and turn ordinals into functions with
// OrvolibEntryPoint. Library closes its handle when it leaves scope, so the table and the entries
// taken from it may be used only while it lives.
struct Library {
  void* handle = dlopen(ORVOLIB_PATH, RTLD_NOW | RTLD_LOCAL);
  ~Library() {
    if (handle) dlclose(handle);
  }
};

std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::set<std::string> symbols;
  const std::string command = "nm -D --defined-only '" + path + "'";
  // The deleter closes the pipe on each return and is skipped when popen gives null. That failure
  // returns an empty set, which cannot equal the expected one.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    // Keeps the text after the last space, so "0000 T name" gives "name". Without a space rfind
    // returns npos, and npos + 1 wraps to 0, which keeps the whole line.
    symbols.insert(s.substr(s.rfind(' ') + 1));
  }
  return symbols;
}

TEST(ExportTableTest, OnlyTheTableIsExported) {
  EXPECT_EQ(DefinedDynamicSymbols(ORVOLIB_PATH), std::set<std::string>{"orvolib_exports"});
}

TEST(ExportTableTest, OrdinalsOneToElevenAreFilledAndNothingElse) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  auto exports = reinterpret_cast<OrvolibExportsFn>(dlsym(lib.handle, "orvolib_exports"));
  ASSERT_NE(exports, nullptr);
  unsigned count = 0;
  void* const* table = exports(&count);
  // The count includes slot 0, which must stay empty, so 12 slots hold ordinals 1 to 11.
  ASSERT_EQ(count, 12u);
  EXPECT_EQ(OrvolibEntryPoint(table, count, 0), nullptr);
  std::set<void*> distinct;
  for (unsigned ordinal = 1; ordinal <= 11; ++ordinal) {
    void* entry = OrvolibEntryPoint(table, count, ordinal);
    EXPECT_NE(entry, nullptr) << ordinal;
    distinct.insert(entry);
  }
  // The set drops repeats, so a size of 11 also shows that no two ordinals share a function.
  EXPECT_EQ(distinct.size(), 11u);
  EXPECT_EQ(OrvolibEntryPoint(table, count, 12), nullptr);
  EXPECT_EQ(OrvolibEntryPoint(table, count, 1000), nullptr);
  EXPECT_EQ(OrvolibEntryPoint(nullptr, 0, 1), nullptr);
}

TEST(ExportTableTest, TheProgramsCallingOrderWorksThroughTheTable) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  unsigned count = 0;
  void* const* table =
      reinterpret_cast<OrvolibExportsFn>(dlsym(lib.handle, "orvolib_exports"))(&count);
  auto entry = [&](unsigned ordinal) { return OrvolibEntryPoint(table, count, ordinal); };
  auto setParams = reinterpret_cast<RecognizerSetSearchParamsFn>(entry(ORD_RECOGNIZER_SET_SEARCH_PARAMS));
  auto createImage = reinterpret_cast<RecognizerCreateImageFn>(entry(ORD_RECOGNIZER_CREATE_IMAGE));
  auto recognize = reinterpret_cast<RecognizerRecognizeFn>(entry(ORD_RECOGNIZER_RECOGNIZE));
  auto freePool = reinterpret_cast<RecognizerFreePoolFn>(entry(ORD_RECOGNIZER_FREE_POOL));
  auto models = reinterpret_cast<RecognizerGetModelListFn>(entry(ORD_RECOGNIZER_GET_MODEL_LIST));

  EXPECT_EQ(setParams(100, 0.1f), 100);
  RecognizerImage* image = createImage(120, 160, POOL_CALLER);
  ASSERT_NE(image, nullptr);
  for (int r = 0; r < 120; ++r) {
    for (int c = 0; c < 160; ++c) image->pixels[r][c] = static_cast<std::int16_t>((r * c) % 32640);
  }
  EXPECT_EQ(recognize(image, 0), nullptr);  // empty engine
  EXPECT_EQ(models(), nullptr);
  freePool(POOL_CALLER);
  freePool(POOL_LIBRARY);
}

}  // namespace
