#pragma once
// The text command interface's parser: one command line (trailing white space removed, case
// kept) and a position in it. Every reader advances the position past what it consumed and
// reports a problem by throwing CAPIException with the text the client is sent; only the
// command dispatcher catches it.
//
// The number readers are strict and independent of the locale: the whole token must be an
// optional sign and digits (hexadecimal digits for GetHex; a point and an exponent may follow
// for GetNumber). Anything else ("nan", "inf", "0x10", "5x", an empty exponent) and any value
// outside the reader's range, overflow included, is answered with the reader's range text.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvo::remote {

class CAPIException : public std::runtime_error {
 public:
  explicit CAPIException(const std::string& message) : std::runtime_error(message) {}
  // The message formatted printf-style.
  static CAPIException Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

class CAPIParser {
 public:
  explicit CAPIParser(std::string_view line);
  virtual ~CAPIParser() = default;

  const std::string& Line() const { return m_line; }
  std::size_t Position() const { return m_position; }

  void SkipBlanks();
  // The next token (quoted or up to the next space); empty at the end of the line, which with
  // a name is the error "Expected <name>".
  std::string GetToken(const char* name = nullptr);
  std::string GetLowerToken(const char* name = nullptr);
  // True (and the keyword consumed) when the next words are the keyword in any case followed
  // by a space or the end of the line.
  bool Match(std::string_view keyword);
  std::int64_t GetInt(const char* name, std::int64_t min, std::int64_t max);
  std::int64_t GetHex(const char* name, std::int64_t min, std::int64_t max);
  double GetNumber(const char* name, double min, double max);
  // "color r g b": the colour red + 256 green + 65536 blue; false without "color".
  bool GetColor(int& color);
  // "object name" of an object that `exists` (case-sensitive); false without "object".
  bool GetObject(std::string& name, const std::function<bool(const std::string&)>& exists);
  // "on" or "off"; with `emptyMeansOn`, nothing at all is on.
  bool GetOnOff(bool emptyMeansOn);
  bool AtEnd() const { return m_position >= m_line.size(); }
  void ExpectEnd();

 private:
  std::string m_line;
  std::size_t m_position = 0;
};

// The strict readers on one token; nullopt when the token is not such a number or overflows.
std::optional<std::int64_t> ParseDecimalInteger(std::string_view token);
std::optional<std::int64_t> ParseHexInteger(std::string_view token);
std::optional<double> ParseDecimalNumber(std::string_view token);

}  // namespace orvo::remote
