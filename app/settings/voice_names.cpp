/*
 * Runs espeak-ng, takes the voice names out of its listing and puts a list of names into a combo
 * box. A failed run is not reported: the list then holds the default entry alone, so the count is
 * at least 1.
 */
#include "app/settings/voice_names.h"

#include <algorithm>
#include <sstream>

#include "platform/command_output.h"

namespace orvo::app {

namespace {

// Folds A to Z only; other bytes must match exactly. The size test comes first because std::equal
// reads as many characters of b as a has.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::vector<std::string> ParseEspeakVoices(std::string_view listing) {
  // Columns: Pty, Language, Age/Gender, VoiceName, File, Other Languages.
  constexpr std::size_t kNameColumn = 3;
  std::vector<std::string> names;
  std::istringstream lines{std::string(listing)};
  std::string line;
  bool heading = true;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> columns;
    for (std::string word; words >> word;) columns.push_back(word);
    if (columns.empty()) continue;
    if (heading) {
      heading = false;
      // A first line that does not start with "Pty" is kept as a voice.
      if (columns[0] == "Pty") continue;
    }
    if (columns.size() <= kNameColumn + 1) continue;  // no file column: not a voice line
    std::string name = columns[kNameColumn];
    // The line was split at blanks, so a name arrives as one word: "English_(America)" becomes
    // "English (America)".
    std::replace(name.begin(), name.end(), '_', ' ');
    names.push_back(name);
  }
  return names;
}

int EnumerateVoices(std::vector<std::string>& names) {
  names.assign(1, kSystemDefaultVoice);
  std::string listing;
  if (platform::ReadCommandOutput({"espeak-ng", "--voices"}, listing)) {
    const std::vector<std::string> voices = ParseEspeakVoices(listing);
    names.insert(names.end(), voices.begin(), voices.end());
  }
  return static_cast<int>(names.size());
}

void FillVoiceCombo(const std::vector<std::string>& names, ControlHost& controls, int id,
                    const std::string& current) {
  controls.ResetItems(id);
  for (const std::string& name : names) controls.AddItem(id, name);
  int selected = 0;
  if (!current.empty()) {
    // The first match wins; without one, `selected` stays 0.
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (EqualIgnoringCase(names[i], current)) {
        selected = static_cast<int>(i);
        break;
      }
    }
  }
  // An empty list has no entry 0 to select.
  controls.SetSelection(id, names.empty() ? -1 : selected);
}

}  // namespace orvo::app
