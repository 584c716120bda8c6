// The INI engine on any text: reading it and writing it back unchanged gives the same bytes,
// and every value it reads can be written and reads back as it was, in place and in a new text.

#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"

using orvo::fuzz::Check;
using orvo::platform::IniDocument;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const IniDocument read = IniDocument::Parse(text);
  Check(read.Text() == text, "a text read and written back unchanged keeps its bytes");

  IniDocument inPlace = read;
  IniDocument fresh;
  for (const std::string& section : read.SectionNames()) {
    for (const std::string& key : read.KeyNames(section)) {
      const auto value = read.Get(section, key);
      Check(value.has_value(), "every key listed can be read");
      Check(inPlace.Set(section, key, *value), "a value read can be written in place");
      Check(fresh.Set(section, key, *value), "a value read can be written to a new text");
      (void)orvo::platform::ProfileInt(read, section, key, 0);
      (void)orvo::platform::ProfileString(read, section, key, "", 1024);
    }
  }
  const IniDocument inPlaceRead = IniDocument::Parse(inPlace.Text());
  const IniDocument freshRead = IniDocument::Parse(fresh.Text());
  for (const std::string& section : read.SectionNames()) {
    for (const std::string& key : read.KeyNames(section)) {
      const auto value = read.Get(section, key);
      Check(inPlaceRead.Get(section, key) == value, "a value written in place reads back");
      Check(freshRead.Get(section, key) == value, "a value written to a new text reads back");
    }
  }

  // A change of one key leaves every other key as it was.
  const auto sections = read.SectionNames();
  if (!sections.empty()) {
    IniDocument changed = read;
    const std::string& section = sections[size % sections.size()];
    if (changed.Set(section, "fuzz key", "  changed \r value ")) {
      const IniDocument changedRead = IniDocument::Parse(changed.Text());
      Check(changedRead.Get(section, "fuzz key") == "  changed \r value ", "a new key reads back");
      for (const std::string& other : read.SectionNames()) {
        for (const std::string& key : read.KeyNames(other)) {
          if (orvo::platform::SameProfileName(key, "fuzz key") &&
              orvo::platform::SameProfileName(other, section)) {
            continue;
          }
          Check(changedRead.Get(other, key) == read.Get(other, key), "other keys are kept");
        }
      }
    }
  }
  return 0;
}
