/*
 * Reads a command line from left to right, moving one position past what each reader takes. The
 * number readers fetch a token first, convert it with the strict functions at the top and then
 * test the range, so on an error the position already stands behind the offending token. Match,
 * GetColor and GetObject return false when their keyword is absent and skip no more than blanks,
 * which lets a caller try alternatives in turn. ExpectEnd belongs after the last reader.
 */
#include "remote/api_parser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace orvo::remote {

namespace {

// The cast matters for bytes above 127: where char is signed they would be negative, and
// std::tolower is undefined for such values.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f'); }

// The sign, then the digits' value in 64 bits; nullopt on any other character or overflow.
std::optional<std::int64_t> ParseInteger(std::string_view token, int base) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  if (token.empty()) return std::nullopt;
  for (char c : token) {
    if (base == 10 ? !IsDigit(c) : !IsHexDigit(c)) return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), magnitude, base);
  if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  if (negative) {
    // The negative range reaches one further than the positive: 9223372036854775808 is accepted
    // with a minus and refused without. Subtracting from 0 is done unsigned, because negating that
    // value as a signed number would overflow; for "-5" it gives 2^64 - 5, which converts to -5.
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - magnitude);
  }
  if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace

CAPIException CAPIException::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf only measures and uses up its argument list, so it works on a copy and
  // `args` is left for the second.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // One more for the terminating null. A negative length, which reports a formatting error, counts
  // as 0.
  std::vector<char> text(static_cast<std::size_t>(std::max(length, 0)) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  return CAPIException(std::string(text.data()));
}

std::optional<std::int64_t> ParseDecimalInteger(std::string_view token) { return ParseInteger(token, 10); }

std::optional<std::int64_t> ParseHexInteger(std::string_view token) { return ParseInteger(token, 16); }

std::optional<double> ParseDecimalNumber(std::string_view token) {
  // sign? digits* ('.' digits*)? with at least one digit, then (e|E sign? digits+)?
  std::size_t i = 0;
  // std::from_chars takes a minus but no plus, so the sign is read here, left out of the converted
  // part and applied at the end.
  const bool negative = i < token.size() && token[i] == '-';
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < token.size() && IsDigit(token[i])) ++i, ++digits;
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && IsDigit(token[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count together: "5." and ".5" pass, "." and "-" do not. This
  // also stops "inf" and "nan", which std::from_chars would accept.
  if (digits == 0) return std::nullopt;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < token.size() && IsDigit(token[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != token.size()) return std::nullopt;
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(token.data() + start, token.data() + token.size(), value, std::chars_format::general);
  // A well-formed token can still fail here: 1e400 does not fit a double.
  if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

// Only the end is trimmed. Leading blanks stay, so that Position() also fits the line as it was
// received, where the error marker is inserted.
CAPIParser::CAPIParser(std::string_view line) : m_line(line) {
  while (!m_line.empty() && std::isspace(static_cast<unsigned char>(m_line.back()))) m_line.pop_back();
}

void CAPIParser::SkipBlanks() {
  while (m_position < m_line.size() && m_line[m_position] == ' ') ++m_position;
}

std::string CAPIParser::GetToken(const char* name) {
  SkipBlanks();
  std::string token;
  if (m_position < m_line.size() && (m_line[m_position] == '"' || m_line[m_position] == '\'')) {
    const std::size_t close = m_line.find(m_line[m_position], m_position + 1);
    // Thrown before the position moves, so it still points at the opening quote.
    if (close == std::string::npos) throw CAPIException("Unmatched quote");
    token = m_line.substr(m_position + 1, close - m_position - 1);
    // Stops right behind the closing quote, whereas an unquoted token also takes one blank. In "'a
    // b' c" the first token is "a b" and the position 5; the next call skips the blank.
    m_position = close + 1;
  } else if (m_position < m_line.size()) {
    const std::size_t blank = m_line.find(' ', m_position);
    if (blank == std::string::npos) {
      token = m_line.substr(m_position);
      m_position = m_line.size();
    } else {
      token = m_line.substr(m_position, blank - m_position);
      m_position = blank + 1;
    }
  }
  // An empty pair of quotes counts as missing too, just like the end of the line.
  if (name != nullptr && token.empty()) throw CAPIException::Format("Expected %s", name);
  return token;
}

std::string CAPIParser::GetLowerToken(const char* name) {
  std::string token = GetToken(name);
  for (char& c : token) c = Lower(c);
  return token;
}

bool CAPIParser::Match(std::string_view keyword) {
  SkipBlanks();
  // The subtraction cannot wrap, because the position never passes the end of the line. Only the
  // line's characters are lowered below, so keywords must be given in lower case.
  if (m_line.size() - m_position < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (Lower(m_line[m_position + i]) != keyword[i]) return false;
  }
  const std::size_t behind = m_position + keyword.size();
  // Keeps a keyword from matching the start of a longer word: "color" does not match "colors".
  if (behind < m_line.size() && m_line[behind] != ' ') return false;
  m_position = behind;
  return true;
}

std::int64_t CAPIParser::GetInt(const char* name, std::int64_t min, std::int64_t max) {
  const auto value = ParseDecimalInteger(GetToken(name));
  // A malformed token and one out of range get the same text, but a missing one has already thrown
  // "Expected" with the name in GetToken.
  if (!value || *value < min || *value > max) {
    throw CAPIException::Format("Expected an integer from %lld to %lld", static_cast<long long>(min),
                                static_cast<long long>(max));
  }
  return *value;
}

std::int64_t CAPIParser::GetHex(const char* name, std::int64_t min, std::int64_t max) {
  const auto value = ParseHexInteger(GetToken(name));
  if (!value || *value < min || *value > max) {
    throw CAPIException::Format("Expected a hexadecimal number from %llx to %llx", static_cast<long long>(min),
                                static_cast<long long>(max));
  }
  return *value;
}

double CAPIParser::GetNumber(const char* name, double min, double max) {
  const auto value = ParseDecimalNumber(GetToken(name));
  // Both limits are allowed values. NaN would pass these comparisons, so the test relies on
  // ParseDecimalNumber refusing it.
  if (!value || *value < min || *value > max) throw CAPIException::Format("Expected a number from %f to %f", min, max);
  return *value;
}

bool CAPIParser::GetColor(int& color) {
  if (!Match("color")) return false;
  const auto red = GetInt("red value", 0, 255);
  const auto green = GetInt("green value", 0, 255);
  const auto blue = GetInt("blue value", 0, 255);
  // Red is the lowest byte: "color 1 2 3" gives 1 + 512 + 196608 = 197121. `color` keeps its old
  // value if one of the three readers throws.
  color = static_cast<int>(red + 256 * green + 65536 * blue);
  return true;
}

bool CAPIParser::GetObject(std::string& name, const std::function<bool(const std::string&)>& exists) {
  if (!Match("object")) return false;
  name = GetToken("object name");
  // `name` has been overwritten by now, even when the object is not found. Without an `exists`
  // function no object is found.
  if (!exists || !exists(name)) throw CAPIException::Format("Object '%s' not found in object library", name.c_str());
  return true;
}

bool CAPIParser::GetOnOff(bool emptyMeansOn) {
  const std::string word = GetLowerToken();
  if (word.empty() && emptyMeansOn) return true;
  if (word == "on") return true;
  if (word == "off") return false;
  throw CAPIException("Expected 'on', or 'off'");
}

void CAPIParser::ExpectEnd() {
  // AtEnd skips no blanks, which works because the constructor trimmed the end: a blank still
  // ahead has text behind it.
  if (!AtEnd()) throw CAPIException("Expected end of line");
}

}  // namespace orvo::remote
