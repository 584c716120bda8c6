/*
 * Splits an INI text into lines, answers lookups by scanning those lines again, and joins them
 * back into the same bytes. Parse fills the line list; no parsed form of sections or entries is
 * stored, so a lookup finds the first matching header and then searches the lines up to the next
 * header. Changes use the same two searches, then rewrite, insert or erase whole lines. Line
 * indexes and ranges go stale when the list changes, so they are found afresh on every call.
 */
#include "platform/ini_document.h"

namespace orvo::platform {
namespace {

// CR counts as a blank so that a stray one at a line's end drops out of names and values. LF is
// absent because Parse has already split the text at it.
constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The result is a view into the caller's text and must not outlive it. For "\t a b " first is 2
// and last is 4, so three characters remain: "a b".
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Decides both where a section starts and where the one before it ends. "[ Main ] x" gives "Main",
// while "[Main" has no closing bracket, so it is no header and the current section runs on past
// it.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view text = Trim(line);
  if (text.empty() || text.front() != '[') return std::nullopt;
  const auto close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(text.substr(1, close - 1));
}

// Both views point into the parsed line, so they may dangle once that line is changed or moved.
struct Entry {
  std::string_view key;
  std::string_view value;
};

std::optional<Entry> ParseEntry(std::string_view line) {
  const std::string_view text = Trim(line);
  if (text.empty() || text.front() == ';' || text.front() == '#' || text.front() == '[') {
    return std::nullopt;
  }
  // The first '=' splits the line: "url=a=b" gives the key "url" and the value "a=b". That is why
  // a value may contain '=' and a key may not.
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = Trim(text.substr(0, equals));
  if (key.empty()) return std::nullopt;
  std::string_view value = Trim(text.substr(equals + 1));
  // The size test keeps a lone quote character from counting as both ends of a pair. Blanks were
  // trimmed before this step, so those inside the quotes survive.
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return Entry{key, value};
}

// Only a line feed ends a line; every other byte (a lone CR, NUL) can stand inside one.
bool HasLineFeed(std::string_view text) { return text.find('\n') != std::string_view::npos; }

// An empty name is "[]", which reads back as a section of that name.
bool ValidSectionName(std::string_view name) {
  return !HasLineFeed(name) && name.find(']') == std::string_view::npos;
}

// Expects a key that is already trimmed, as Set passes it; otherwise a ';' behind a leading blank
// would slip past the first-character tests.
bool ValidKey(std::string_view key) {
  return !key.empty() && !HasLineFeed(key) && key.find('=') == std::string_view::npos &&
         key.front() != '[' && key.front() != ';' && key.front() != '#';
}

bool IsBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }

// A value read back from "key=value" loses blanks at its ends and one pair of enclosing quotes;
// such a value is written inside double quotes, which the read strips again.
bool NeedsQuotes(std::string_view value) {
  // Calling front() on an empty view is undefined, and "key=" reads back as an empty value without
  // quotes.
  if (value.empty()) return false;
  if (IsBlank(value.front()) || IsBlank(value.back())) return true;
  return value.size() >= 2 && value.front() == value.back() &&
         (value.front() == '"' || value.front() == '\'');
}

// Quotes inside the value need no escaping, since the read strips just the outermost pair: 'a'
// with its own quotes is written as "'a'" and comes back as 'a'.
std::string EntryLine(std::string_view key, std::string_view value) {
  const bool quoted = NeedsQuotes(value);
  std::string line;
  line.reserve(key.size() + 3 + value.size());
  line.append(key).append(1, '=');
  if (quoted) line.append(1, '"');
  line.append(value);
  if (quoted) line.append(1, '"');
  return line;
}

std::string SectionLine(std::string_view name) {
  std::string line;
  line.reserve(name.size() + 2);
  line.append(1, '[').append(name).append(1, ']');
  return line;
}

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Names match without regard to ASCII case, whatever the locale.
bool SameProfileName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument document;
  // Left in place, the mark would stand before the '[' of a header on the first line, and that
  // section would not be recognised.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    document.m_byteOrderMark = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  const auto firstBreak = text.find('\n');
  // Without any line feed the default CR LF stays in force for lines added later.
  if (firstBreak != std::string_view::npos) {
    document.m_lineEnd = firstBreak > 0 && text[firstBreak - 1] == '\r' ? "\r\n" : "\n";
  }
  // Each pass takes one line off the front. "a\r\nb" gives "a" with the end CR LF, then "b" with
  // an empty end; a text that finishes with a line feed produces no extra empty line.
  while (!text.empty()) {
    const auto lineBreak = text.find('\n');
    Line line;
    if (lineBreak == std::string_view::npos) {
      line.text = text;  // the last line, without an end (a CR there is text: a blank)
      text = {};
    } else {
      const bool crLf = lineBreak > 0 && text[lineBreak - 1] == '\r';
      line.text = text.substr(0, crLf ? lineBreak - 1 : lineBreak);
      line.end = crLf ? "\r\n" : "\n";
      text.remove_prefix(lineBreak + 1);
    }
    document.m_lines.push_back(std::move(line));
  }
  return document;
}

std::optional<IniDocument::SectionRange> IniDocument::FindSection(std::string_view section) const {
  const std::string_view wanted = Trim(section);
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const auto name = SectionName(m_lines[i].text);
    if (!name || !SameProfileName(*name, wanted)) continue;
    std::size_t end = i + 1;
    while (end < m_lines.size() && !SectionName(m_lines[end].text)) ++end;
    return SectionRange{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> IniDocument::FindKeyLine(const SectionRange& range,
                                                    std::string_view key) const {
  const std::string_view wanted = Trim(key);
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    const auto entry = ParseEntry(m_lines[i].text);
    if (entry && SameProfileName(entry->key, wanted)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
  const auto range = FindSection(section);
  if (!range) return std::nullopt;
  const auto line = FindKeyLine(*range, key);
  if (!line) return std::nullopt;
  // FindKeyLine returns just lines that ParseEntry accepts, so this second parse has a value. The
  // copy lets the result outlive later changes to the line.
  return std::string(ParseEntry(m_lines[*line].text)->value);
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  // Trimming comes before the checks so that they see the names as they will be stored, and the
  // checks come before any edit so that a refusal leaves the document untouched.
  section = Trim(section);
  key = Trim(key);
  if (!ValidSectionName(section) || !ValidKey(key) || HasLineFeed(value)) return false;

  const auto range = FindSection(section);
  if (!range) {
    // A blank line sets the new section off unless the text is empty or already ends in one.
    // Adding x=2 in section b to "[a]\nk=1" gives "[a]\nk=1\n\n[b]\nx=2\n".
    if (!m_lines.empty() && !Trim(m_lines.back().text).empty()) m_lines.push_back(NewLine({}));
    m_lines.push_back(NewLine(SectionLine(section)));
    m_lines.push_back(NewLine(EntryLine(key, value)));
    return true;
  }
  if (const auto line = FindKeyLine(*range, key)) {
    // The key keeps the spelling found in the file, and the line keeps its own end, but blanks
    // around '=' go: setting NAME to new turns "Name = old" into "Name=new". EntryLine builds its
    // string before the assignment, while the key view into the old text is still valid.
    m_lines[*line].text = EntryLine(ParseEntry(m_lines[*line].text)->key, value);
    return true;
  }
  // After the section's last non-blank line, so blank lines keep separating the sections.
  std::size_t insertAt = range->end;
  while (insertAt > range->header + 1 && Trim(m_lines[insertAt - 1].text).empty()) --insertAt;
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                 NewLine(EntryLine(key, value)));
  return true;
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view key) {
  const auto range = FindSection(section);
  if (!range) return false;
  const auto line = FindKeyLine(*range, key);
  if (!line) return false;
  m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*line));
  return true;
}

// Comments and blank lines up to the next header go too. If a second section has the same name, it
// becomes the first match for later calls.
bool IniDocument::RemoveSection(std::string_view section) {
  const auto range = FindSection(section);
  if (!range) return false;
  m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
  return true;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& line : m_lines) {
    const auto name = SectionName(line.text);
    if (!name) continue;
    bool seen = false;
    // The spelling of the first occurrence is kept, so "[Main]" followed by "[MAIN]" yields just
    // "Main".
    for (const auto& known : names) seen = seen || SameProfileName(known, *name);
    if (!seen) names.emplace_back(*name);
  }
  return names;
}

// Keys are not merged as section names are: one that stands twice in the section is listed twice,
// though Get reads the first.
std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> keys;
  const auto range = FindSection(section);
  if (!range) return keys;
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    if (const auto entry = ParseEntry(m_lines[i].text)) keys.emplace_back(entry->key);
  }
  return keys;
}

std::string IniDocument::Text() const {
  std::string text;
  if (m_byteOrderMark) text.append(kByteOrderMark);
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const Line& line = m_lines[i];
    text.append(line.text);
    // A line read without an end (the last of its text) gets one only when lines follow it.
    text.append(line.end.empty() && i + 1 < m_lines.size() ? m_lineEnd : line.end);
  }
  return text;
}

IniDocument::Line IniDocument::NewLine(std::string text) const {
  return Line{std::move(text), m_lineEnd};
}

}  // namespace orvo::platform
