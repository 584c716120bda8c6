// Reading a behaviour set. The text is split into lines as a line-buffered reader of 101000
// bytes sees them: a line that does not end with a line feed (the last one, or one too long to
// fit) fails the read. A file is read line by line, never whole, so a wrong file fails at its
// first bad line. Everything is read into a scratch set that replaces the caller's records only
// when the whole text was good.

#include <string>
#include <vector>

#include "behaviors/behavior_field_table.h"
#include "behaviors/behavior_file.h"
#include "behaviors/behavior_file_text.h"
#include "behaviors/behavior_legacy_keys.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace orvo::behaviors {
namespace {

constexpr std::string_view kHeader = "[Behaviors]";
constexpr std::string_view kVersionKey = "Version";
constexpr std::string_view kSectionPrefix = "[Behavior ";
constexpr std::string_view kActiveFieldsOnlyKey = "ActiveFieldsOnly";
constexpr int kOldestVersion = 2;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Where the lines come from: bytes in memory, or a file read through a bounded buffer so that
// a huge or endless file costs no more than one line.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual bool AtEnd() = 0;
  // The next line without its line feed, at most `maxLength` bytes of it: None, or
  // MissingLineFeed when there is no line feed within that length, or ReadFailed.
  virtual BehaviorFileError Next(std::string_view& line, std::size_t maxLength) = 0;
};

class TextLines final : public LineSource {
 public:
  explicit TextLines(std::string_view text) : m_text(text) {}

  bool AtEnd() override { return m_at >= m_text.size(); }

  BehaviorFileError Next(std::string_view& line, std::size_t maxLength) override {
    const std::size_t end = m_text.find('\n', m_at);
    const std::size_t stop = end == std::string_view::npos ? m_text.size() : end;
    line = m_text.substr(m_at, stop - m_at);
    m_at = end == std::string_view::npos ? m_text.size() : end + 1;
    if (end == std::string_view::npos || line.size() > maxLength) return BehaviorFileError::MissingLineFeed;
    return BehaviorFileError::None;
  }

 private:
  std::string_view m_text;
  std::size_t m_at = 0;
};

class FileLines final : public LineSource {
 public:
  explicit FileLines(platform::LineFileReader& file) : m_file(file) {}

  bool AtEnd() override { return m_file.AtEnd(); }

  BehaviorFileError Next(std::string_view& line, std::size_t maxLength) override {
    const platform::LineFileReader::Result result = m_file.Next(m_line, maxLength);
    line = m_line;
    switch (result) {
      case platform::LineFileReader::Result::Line: return BehaviorFileError::None;
      case platform::LineFileReader::Result::Failed: return BehaviorFileError::ReadFailed;
      default: return BehaviorFileError::MissingLineFeed;
    }
  }

 private:
  platform::LineFileReader& m_file;
  std::string m_line;
};

// Hands out the lines one at a time, as a line-buffered reader of 101000 bytes sees them.
class LineReader {
 public:
  explicit LineReader(LineSource& source) : m_source(source) {}

  bool AtEnd() { return m_source.AtEnd(); }
  int Number() const { return m_number; }

  // The next line without its line end (LF or CR LF); an error when it has no line feed within
  // the line buffer or holds a NUL byte. At the end: an empty line without a line feed.
  BehaviorFileError Next(std::string_view& line) {
    ++m_number;
    // The buffer holds the line, its line feed and a NUL (CR LF counts as one line feed), so a
    // line of kMaxBehaviorFileLine bytes before its line feed fits only when one is a CR.
    if (const BehaviorFileError error = m_source.Next(line, kMaxBehaviorFileLine);
        error != BehaviorFileError::None) {
      return error;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() + 1 > kMaxBehaviorFileLine) return BehaviorFileError::MissingLineFeed;
    if (line.find('\0') != std::string_view::npos) return BehaviorFileError::NulByte;
    return BehaviorFileError::None;
  }

 private:
  LineSource& m_source;
  int m_number = 0;
};

void SetField(const BehaviorField& row, std::string_view value, CBehavior& record) {
  switch (row.type) {
    case FIELD_INT: *row.Int(record) = ParseFileInt(value); break;
    case FIELD_DOUBLE: *row.Double(record) = ParseFileDouble(value); break;
    case FIELD_STRING: *row.String(record) = DecodeFileString(value); break;
  }
}

class SetParser {
 public:
  SetParser(LineSource& source, std::size_t count) : m_lines(source), m_records(count) {}

  BehaviorFileResult Parse() {
    if (const BehaviorFileError error = ReadHeader(); error != BehaviorFileError::None) {
      return Fail(error);
    }
    while (!m_lines.AtEnd()) {
      std::string_view line;
      if (const BehaviorFileError error = m_lines.Next(line); error != BehaviorFileError::None) {
        return Fail(error);
      }
      if (const BehaviorFileError error = ReadLine(line); error != BehaviorFileError::None) {
        return Fail(error);
      }
    }
    if (m_version <= 6) {
      for (CBehavior& record : m_records) ConvertLegacySightType(record);
    }
    return {};
  }

  std::vector<CBehavior>& Records() { return m_records; }
  bool ActiveFieldsOnly() const { return m_activeFieldsOnly; }

 private:
  BehaviorFileResult Fail(BehaviorFileError error) const { return {error, m_lines.Number()}; }

  // Line 1 "[Behaviors]", line 2 "Version=<2 to 7>". Reading past the end gives an empty line
  // without a line feed, so an empty or one-line text fails here too.
  BehaviorFileError ReadHeader() {
    std::string_view line;
    BehaviorFileError error = m_lines.Next(line);
    if (error == BehaviorFileError::ReadFailed) return error;
    if (error != BehaviorFileError::None || line != kHeader) return BehaviorFileError::BadHeader;
    error = m_lines.Next(line);
    if (error == BehaviorFileError::ReadFailed) return error;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || line.substr(0, equals) != kVersionKey) {
      return BehaviorFileError::BadVersionLine;
    }
    if (error != BehaviorFileError::None) return error;
    m_version = ParseFileInt(line.substr(equals + 1));
    if (m_version < kOldestVersion || m_version > kBehaviorFileVersion) {
      return BehaviorFileError::UnsupportedVersion;
    }
    return BehaviorFileError::None;
  }

  BehaviorFileError ReadLine(std::string_view line) {
    if (line.starts_with(kSectionPrefix)) return OpenSection(line.substr(kSectionPrefix.size()));
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return BehaviorFileError::MissingEquals;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (m_current == nullptr) {
      // Before the first section only the active-fields flag counts.
      if (EqualsIgnoringCase(key, kActiveFieldsOnlyKey)) {
        m_activeFieldsOnly = value.empty() || value.front() != '0';
      }
      return BehaviorFileError::None;
    }
    if (const BehaviorField* row = FindBehaviorField(key)) {
      SetField(*row, value, *m_current);
      return BehaviorFileError::None;
    }
    if (ApplyLegacyKey(key, DecodeFileString(value), m_version, *m_current)) {
      return BehaviorFileError::None;
    }
    return BehaviorFileError::UnknownKey;
  }

  // "[Behavior N]": record N - 1, after every section before it.
  BehaviorFileError OpenSection(std::string_view number) {
    const long long index = static_cast<long long>(ParseFileInt(number)) - 1;
    if (index < 0 || index >= static_cast<long long>(m_records.size())) {
      return BehaviorFileError::SectionOutOfRange;
    }
    if (index <= m_last) return BehaviorFileError::SectionNotAscending;
    m_last = index;
    m_current = &m_records[static_cast<std::size_t>(index)];
    return BehaviorFileError::None;
  }

  LineReader m_lines;
  std::vector<CBehavior> m_records;
  int m_version = 0;
  bool m_activeFieldsOnly = false;
  CBehavior* m_current = nullptr;
  long long m_last = -1;
};

}  // namespace

std::string DescribeBehaviorFileResult(const BehaviorFileResult& result) {
  const char* why = "";
  switch (result.error) {
    case BehaviorFileError::None: return "no error";
    case BehaviorFileError::BadHeader: why = "not \"[Behaviors]\""; break;
    case BehaviorFileError::BadVersionLine: why = "not a \"Version\" line"; break;
    case BehaviorFileError::UnsupportedVersion: why = "version outside 2 to 7"; break;
    case BehaviorFileError::MissingLineFeed: why = "no line feed (or too long)"; break;
    case BehaviorFileError::NulByte: why = "a NUL byte"; break;
    case BehaviorFileError::MissingEquals: why = "no \"=\""; break;
    case BehaviorFileError::SectionOutOfRange: why = "section number out of range"; break;
    case BehaviorFileError::SectionNotAscending: why = "section number not ascending"; break;
    case BehaviorFileError::UnknownKey: why = "unknown key"; break;
    case BehaviorFileError::CannotOpen: return platform::DescribeFileError(result.systemError);
    case BehaviorFileError::ReadFailed: why = "cannot be read"; break;
  }
  std::string text = "line " + std::to_string(result.line) + ": " + why;
  if (result.systemError != 0) text += " (" + platform::DescribeFileError(result.systemError) + ")";
  return text;
}

namespace {

BehaviorFileResult ParseLines(LineSource& source, std::span<CBehavior> records, bool& activeFieldsOnly) {
  SetParser parser(source, records.size());
  const BehaviorFileResult result = parser.Parse();
  if (!result.Ok()) return result;
  for (std::size_t i = 0; i < records.size(); ++i) records[i] = parser.Records()[i];
  activeFieldsOnly = parser.ActiveFieldsOnly();
  return result;
}

}  // namespace

BehaviorFileResult ParseBehaviorFile(std::string_view bytes, std::span<CBehavior> records,
                                     bool& activeFieldsOnly) {
  TextLines source(bytes);
  return ParseLines(source, records, activeFieldsOnly);
}

BehaviorFileResult ReadBehaviorFile(const std::string& path, std::span<CBehavior> records,
                                    bool& activeFieldsOnly) {
  platform::LineFileReader file(platform::NativePath(path));
  if (!file.Opened()) return {BehaviorFileError::CannotOpen, 0, file.Error()};
  FileLines source(file);
  BehaviorFileResult result = ParseLines(source, records, activeFieldsOnly);
  if (result.error == BehaviorFileError::ReadFailed) result.systemError = file.Error();
  return result;
}

}  // namespace orvo::behaviors
