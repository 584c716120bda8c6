// The object library's index file (objects/orvolib.ini) as any text: the reader takes only the
// entry lines present whatever EntryCount claims, reads the same entries whatever the line-end
// style, an index that gives entries claims them (so a failed read is never written over),
// and every entry read is written and read again.
//
// Input: the whole input is the file's text.

#include <cstdint>
#include <string>

#include "app/objects/library_index.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/ini_document.h"

using orvo::fuzz::Check;
namespace app = orvo::app;

namespace {

std::string WithLineEnd(const std::string& lfText, const char* lineEnd) {
  std::string out;
  for (const char c : lfText) {
    if (c == '\n') {
      out += lineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const app::LibraryIndex index = app::ParseLibraryIndex(text, 7);

  const std::string lf = app::WithLfLineEnds(text);
  Check(lf.find('\r') == std::string::npos, "every line ends in LF alone");
  const auto keys = orvo::platform::IniDocument::Parse(lf).KeyNames(app::kLibraryIndexSection);
  Check(index.entries.size() <= keys.size(), "only entry lines present are read");
  Check(index.entries.empty() || app::ClaimsEntries(text), "an index that gives entries claims them");
  Check(app::HasLibraryIndexSection(text) || index.entries.empty(), "entries come from the section");
  for (const char* lineEnd : {"\r\n", "\r"}) {
    Check(app::ParseLibraryIndex(WithLineEnd(lf, lineEnd), 7).entries == index.entries,
          "every line-end style reads the same entries");
  }

  for (const app::IndexEntry& e : index.entries) {
    Check(!e.name.empty() && !e.imageFile.empty(), "entries have a name and an image file");
    for (const std::string* field : {&e.name, &e.imageFile, &e.soundFile, &e.phrase}) {
      Check(app::FieldAcceptable(*field), "every field read can be written");
    }
  }
  const app::LibraryIndex again = app::ParseLibraryIndex(app::FormatLibraryIndex(index), 1);
  Check(again.entries.size() == index.entries.size(), "every entry written reads again");
  Check(again.nextID == index.nextID, "the next number is kept");
  for (std::size_t i = 0; i < again.entries.size() && i < index.entries.size(); ++i) {
    const app::IndexEntry& a = again.entries[i];
    const app::IndexEntry& e = index.entries[i];
    Check(a.name == e.name && a.imageFile == e.imageFile, "names and image files are kept");
    Check(a.soundFile == e.soundFile && a.phrase == e.phrase, "sounds and phrases are kept");
    Check(again.entries[i].trained == index.entries[i].trained, "training states are kept");
    Check(again.entries[i].trainedSize == index.entries[i].trainedSize, "trained sizes are kept");
    Check(again.entries[i].distanceUnit == index.entries[i].distanceUnit, "units are kept");
  }
  return 0;
}
