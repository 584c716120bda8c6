#pragma once
// An INI-style text held line by line, read and changed by the rules of the classic profile
// functions:
//   - "[name]" opens a section; text after the closing bracket is ignored;
//   - "key=value" inside a section is an entry; blanks around key and value are removed and one
//     pair of enclosing quotes ("..." or '...') is stripped from the value;
//   - section and key names match without regard to case, and the first match wins (a second
//     section of the same name, or a second key in one section, is never read or written);
//   - every other line (comments starting with ';' or '#', blank lines, lines before the first
//     section, lines without '=') is kept as it stands;
//   - lines end with CR LF or LF; a leading UTF-8 byte-order mark is kept;
//   - a value whose ends are blank (space, tab, CR, VT, FF), or that is itself enclosed in
//     quotes, is written inside double quotes, so that it reads back as written.
// Writing replaces the value of an existing entry in place, appends a new key after the last
// line of its section, and appends a new section at the end. A rewrite changes only those
// lines: every other line keeps its bytes and its own line end (a text read and written back
// unchanged is the same text); new lines take the style of the text's first line end (CR LF
// for a new text), and so does a last line without an end once lines follow it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::platform {

// True when two section or key names are the same name: equal but for ASCII letter case.
bool SameProfileName(std::string_view a, std::string_view b);

class IniDocument {
 public:
  IniDocument() = default;
  static IniDocument Parse(std::string_view text);

  // The value of the key, or nullopt when the section or the key is missing.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

  // Creates or replaces the entry, creating the section as needed. False, changing nothing, when
  // a name or the value would not read back as written: an empty key, a line feed in any of
  // them, ']' in the section name, '=' in the key or a key starting with '[', ';' or '#'. Names
  // are taken without blanks at their ends, as they are read. Whatever Get gives can be set.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  // False when there was nothing to remove.
  bool RemoveKey(std::string_view section, std::string_view key);
  bool RemoveSection(std::string_view section);

  // Section names in file order (each name once), and the keys of the first section of a name.
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;

  // The whole text, every line followed by the line end.
  std::string Text() const;

 private:
  struct SectionRange {
    std::size_t header;  // index of the "[name]" line
    std::size_t end;     // one past the section's last line
  };
  std::optional<SectionRange> FindSection(std::string_view section) const;
  std::optional<std::size_t> FindKeyLine(const SectionRange& range, std::string_view key) const;

  struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n", or empty for a last line read without one
  };
  Line NewLine(std::string text) const;

  std::vector<Line> m_lines;
  std::string m_lineEnd = "\r\n";
  bool m_byteOrderMark = false;
};

}  // namespace orvo::platform
