/*
 * Checks, trims and splits header text and builds file name parameters, without keeping any state.
 * SplitAddressList cuts the list and passes each piece to ExtractAddress, which trims it through
 * TrimSpace and returns a copy. TrimSpace itself returns a view into the caller's text, which must
 * outlive it.
 */
#include "email/mail_text.h"

#include <cstdio>

namespace orvo::email {

bool IsSingleLineText(std::string_view text) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool IsHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127 || c == ':') return false;
  }
  return true;
}

std::string_view TrimSpace(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string ExtractAddress(std::string_view text) {
  const auto open = text.find('<');
  const auto close = open == std::string_view::npos ? open : text.find('>', open);
  if (open != std::string_view::npos && close != std::string_view::npos) {
    text = text.substr(open + 1, close - open - 1);
  }
  return std::string(TrimSpace(text));
}

std::vector<std::string> SplitAddressList(std::string_view list) {
  std::vector<std::string> addresses;
  bool quoted = false;
  bool bracketed = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    // A comma is imagined past the end, so the last address is stored by the same branch as the
    // others. In the list a@x, "Doe, J" <j@y> the comma at 3 ends the first piece, the quoted one
    // at 9 is passed over, and the end at 19 closes the second.
    const char c = i < list.size() ? list[i] : ',';
    if (c == '"' && !bracketed) {
      quoted = !quoted;
    } else if (c == '\\' && quoted) {
      ++i;
    } else if (!quoted && c == '<') {
      bracketed = true;
    } else if (!quoted && c == '>') {
      bracketed = false;
    } else if (c == ',' && ((!quoted && !bracketed) || i == list.size())) {
      std::string address = ExtractAddress(list.substr(start, i - start));
      if (!address.empty()) addresses.push_back(std::move(address));
      start = i + 1;
    }
  }
  return addresses;
}

std::string FileNameParameter(std::string_view name, std::string_view value) {
  bool plain = true;
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) plain = false;
  }
  std::string text(name);
  if (plain) {
    text += "=\"";
    for (const char c : value) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
    return text;
  }
  text += "*=UTF-8''";
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    const bool attributeChar = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') ||
                               (u >= 'A' && u <= 'Z') || c == '.' || c == '-' || c == '_';
    if (attributeChar) {
      text += c;
    } else {
      // Room for "%", two hex digits and the NUL: "é.txt" comes out as %C3%A9.txt.
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", u);
      text += escape;
    }
  }
  return text;
}

}  // namespace orvo::email
