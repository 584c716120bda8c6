#include "app/objects/library_index.h"

#include "app/objects/default_names.h"
#include "app/objects/distance_unit.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/number_text.h"

namespace orvo::app {
namespace {

// Splits at "|" into at most eight fields; text after an eighth "|" is dropped.
std::vector<std::string> SplitFields(const std::string& value) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (fields.size() < 8) {
    const std::size_t bar = value.find('|', start);
    fields.push_back(value.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return fields;
}

}  // namespace

bool FieldAcceptable(const std::string& field) { return field.find_first_of("|\r\n") == std::string::npos; }

std::string FormatLibraryIndex(const LibraryIndex& index) {
  std::string text = "[ImageLibrary]\r\nEntryCount=" + std::to_string(index.entries.size()) +
                     "\r\nNextID=" + std::to_string(index.nextID) + "\r\nNewestFirst=1\r\n";
  for (std::size_t i = 0; i < index.entries.size(); ++i) {
    const IndexEntry& e = index.entries[i];
    text += "Entry" + std::to_string(i) + "=" + e.name + "|" + e.imageFile + "|" + (e.trained ? "1" : "0") + "|" +
            e.soundFile + "|" + platform::FormatC(64, "%3.3f", static_cast<double>(e.distance)) + "|" +
            DistanceUnitName(e.distanceUnit) + "|" + std::to_string(e.trainedSize) + "|" + e.phrase + "\r\n";
  }
  return text;
}

LibraryIndex ParseLibraryIndex(const std::string& text, int currentNextID) {
  const platform::IniDocument document = platform::IniDocument::Parse(text);
  LibraryIndex index;
  index.nextID = platform::ProfileInt(document, kLibraryIndexSection, "NextID", currentNextID);
  const int count = platform::ProfileInt(document, kLibraryIndexSection, "EntryCount", 0);
  const bool newestFirst = platform::ProfileInt(document, kLibraryIndexSection, "NewestFirst", 0) != 0;
  for (int i = 0; i < count; ++i) {
    const auto value = document.Get(kLibraryIndexSection, "Entry" + std::to_string(i));
    if (!value) continue;
    const std::vector<std::string> f = SplitFields(*value);
    auto field = [&f](std::size_t n) { return n < f.size() ? f[n] : std::string(); };
    IndexEntry e;
    e.name = field(0);
    e.imageFile = field(1);
    if (e.name.empty() || e.imageFile.empty()) continue;
    e.trained = newestFirst && f.size() >= 7 && platform::ParseInt(field(2)) != 0;
    e.soundFile = f.size() >= 8 ? field(3) : DefaultSoundFile(e.name, e.name);
    e.distance = static_cast<float>(platform::ParseDouble(field(4)));
    e.distanceUnit = DistanceUnitFromText(field(5));
    e.trainedSize = platform::ParseInt(field(6));
    e.phrase = f.size() >= 8 ? field(7) : DefaultPhrase(e.name, e.name);
    if (newestFirst) {
      index.entries.push_back(std::move(e));
    } else {
      index.entries.insert(index.entries.begin(), std::move(e));
    }
  }
  return index;
}

}  // namespace orvo::app
