/*
 * Converts the object library between its entries and the INI text of the index file. Writing
 * joins eight fields with bars into one value per entry, and reading splits them again, so a field
 * with a bar or a line end would not survive; FieldAcceptable is the test for that. The functions
 * that parse text pass it through WithLfLineEnds first. They share no state beyond their
 * arguments.
 */
#include "app/objects/library_index.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <string_view>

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
  // An empty value still gives one empty field, and "a||b" gives three, so positions are kept when
  // a field is empty.
  while (fields.size() < 8) {
    const std::size_t bar = value.find('|', start);
    fields.push_back(value.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return fields;
}

// The number of a key "Entry<digits>" (without regard to case) below `count`; -1 otherwise.
long long EntryNumber(const std::string& key, int count) {
  constexpr std::string_view kPrefix = "Entry";
  // At most ten digits are let through, so the sum below cannot overflow a long long.
  if (key.size() <= kPrefix.size() || key.size() > kPrefix.size() + 10 ||
      strncasecmp(key.c_str(), kPrefix.data(), kPrefix.size()) != 0) {
    return -1;
  }
  long long number = 0;
  for (std::size_t i = kPrefix.size(); i < key.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(key[i]))) return -1;
    number = number * 10 + (key[i] - '0');
  }
  // "Entry007" is not the key "Entry7" that the profile functions look up.
  if (key.size() > kPrefix.size() + 1 && key[kPrefix.size()] == '0') return -1;
  return number < count ? number : -1;
}

// A value loses blanks at its ends and one pair of enclosing quotes when it is read: such a
// value goes inside double quotes, which the read takes off again (a name typed as "Box with
// the phrase here" would otherwise come back as Box).
std::string StoredValue(std::string value) {
  constexpr std::string_view kBlanks = " \t\r\v\f";
  const auto blank = [&](char c) { return kBlanks.find(c) != std::string_view::npos; };
  // Only the ends of the whole joined value count, that is the start of the name and the end of
  // the phrase. With an empty phrase the value ends in a bar.
  const bool quoted = !value.empty() && (blank(value.front()) || blank(value.back()) ||
                                         (value.size() >= 2 && value.front() == value.back() &&
                                          (value.front() == '"' || value.front() == '\'')));
  return quoted ? '"' + value + '"' : value;
}

}  // namespace

std::string WithLfLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      // A lone CR becomes a line end, while a CR before LF is just dropped: "a\r\nb\rc" gives
      // "a\nb\nc".
      out += '\n';
    }
  }
  return out;
}

bool HasLibraryIndexSection(const std::string& text) {
  const auto sections = platform::IniDocument::Parse(WithLfLineEnds(text)).SectionNames();
  return std::any_of(sections.begin(), sections.end(), [](const std::string& name) {
    return strcasecmp(name.c_str(), kLibraryIndexSection) == 0;
  });
}

bool ClaimsEntries(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  const platform::IniDocument document = platform::IniDocument::Parse(WithLfLineEnds(text));
  // Text that is not blank but lacks the section counts as claiming entries, so it is not taken
  // for an empty library.
  if (!HasLibraryIndexSection(text)) return true;
  if (platform::ProfileInt(document, kLibraryIndexSection, "EntryCount", 0) > 0) return true;
  const std::vector<std::string> keys = document.KeyNames(kLibraryIndexSection);
  // The high bound stands in for EntryCount, so entry keys are noticed even when the count is zero
  // or missing.
  return std::any_of(keys.begin(), keys.end(), [](const std::string& key) { return EntryNumber(key, 1 << 30) >= 0; });
}

bool FieldAcceptable(const std::string& field) { return field.find_first_of("|\r\n") == std::string::npos; }

std::string FormatLibraryIndex(const LibraryIndex& index) {
  std::string text = "[ImageLibrary]\r\nEntryCount=" + std::to_string(index.entries.size()) +
                     "\r\nNextID=" + std::to_string(index.nextID) + "\r\nNewestFirst=1\r\n";
  for (std::size_t i = 0; i < index.entries.size(); ++i) {
    const IndexEntry& e = index.entries[i];
    // The order of the fields is the file format, and ParseLibraryIndex reads them by position.
    text += "Entry" + std::to_string(i) + "=" +
            StoredValue(e.name + "|" + e.imageFile + "|" + (e.trained ? "1" : "0") + "|" + e.soundFile + "|" +
                        platform::FormatC(64, "%3.3f", static_cast<double>(e.distance)) + "|" +
                        DistanceUnitName(e.distanceUnit) + "|" + std::to_string(e.trainedSize) + "|" + e.phrase) +
            "\r\n";
  }
  return text;
}

LibraryIndex ParseLibraryIndex(const std::string& text, int currentNextID) {
  const platform::IniDocument document = platform::IniDocument::Parse(WithLfLineEnds(text));
  LibraryIndex index;
  index.nextID = platform::ProfileInt(document, kLibraryIndexSection, "NextID", currentNextID);
  // Only numbers below this count are read: with EntryCount=2 an Entry2 is ignored, and without a
  // count nothing is read.
  const int count = platform::ProfileInt(document, kLibraryIndexSection, "EntryCount", 0);
  const bool newestFirst = platform::ProfileInt(document, kLibraryIndexSection, "NewestFirst", 0) != 0;
  // The entry numbers the file holds, each once, in their order.
  std::vector<long long> numbers;
  for (const std::string& key : document.KeyNames(kLibraryIndexSection)) {
    if (const long long number = EntryNumber(key, count); number >= 0) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  // Keys that differ only in case, such as entry1 and Entry1, give the same number and would
  // otherwise load the entry twice.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<IndexEntry> olderFirst;
  for (const long long i : numbers) {
    const auto value = document.Get(kLibraryIndexSection, "Entry" + std::to_string(i));
    if (!value) continue;
    const std::vector<std::string> f = SplitFields(*value);
    auto field = [&f](std::size_t n) { return n < f.size() ? f[n] : std::string(); };
    IndexEntry e;
    e.name = field(0);
    e.imageFile = field(1);
    if (e.name.empty() || e.imageFile.empty()) continue;
    // The trained flag is believed only in a file marked NewestFirst; entries from other files
    // come in as untrained.
    e.trained = newestFirst && f.size() >= 7 && platform::ParseInt(field(2)) != 0;
    // With fewer than eight fields, both the sound file and the phrase are made from the name,
    // even if a fourth field is there.
    e.soundFile = f.size() >= 8 ? field(3) : DefaultSoundFile(e.name, e.name);
    e.distance = static_cast<float>(platform::ParseDouble(field(4)));
    e.distanceUnit = DistanceUnitFromText(field(5));
    e.trainedSize = platform::ParseInt(field(6));
    e.phrase = f.size() >= 8 ? field(7) : DefaultPhrase(e.name, e.name);
    (newestFirst ? index.entries : olderFirst).push_back(std::move(e));
  }
  // Files without the NewestFirst mark are turned round, so their highest entry number comes
  // first. For marked files olderFirst is empty and this adds nothing.
  index.entries.insert(index.entries.end(), olderFirst.rbegin(), olderFirst.rend());
  return index;
}

}  // namespace orvo::app
