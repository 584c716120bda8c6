/*
 * Each exchange method tests Skip() and then branches on m_bSave: showing writes the member to its
 * control, saving reads the control back, and the number and address forms assign only after their
 * checks pass. Refusals meet in Fail, whose m_bFailed flag turns later steps into no-ops.
 * MinMaxInt is a separate step that judges a number Text has already stored, so after a range
 * refusal the member holds the rejected number.
 */
#include "app/dialog/data_exchange.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace orvo::app {

namespace {

// The decimal number of `text` with blanks around it; false when there is anything else or
// the number does not fit in a long long.
bool ParseWhole(const std::string& text, long long& value) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  const std::string number = text.substr(first, last - first);
  if (number.empty()) return false;
  std::size_t digits = (number[0] == '-' || number[0] == '+') ? 1 : 0;
  if (digits == number.size()) return false;
  // strtoll stops quietly at the first foreign character and would read "12a" as 12, so the digits
  // are checked here first.
  for (std::size_t i = digits; i < number.size(); ++i) {
    if (number[i] < '0' || number[i] > '9') return false;
  }
  // strtoll reports overflow through errno but never clears it, so a leftover error would refuse a
  // good number.
  errno = 0;
  value = std::strtoll(number.c_str(), nullptr, 10);
  return errno == 0;
}

}  // namespace

CDataExchange::CDataExchange(ControlHost& controls, Prompts& prompts, bool save)
    : m_controls(controls), m_prompts(prompts), m_bSave(save) {}

void CDataExchange::Fail(int id, const std::string& message) {
  MessageBoxRequest request;
  request.text = message;
  request.icon = PromptIcon::Exclamation;
  m_prompts.MessageBox(request);
  m_controls.SetFocus(id);
  m_bFailed = true;
}

void CDataExchange::Text(int id, int& value) {
  if (Skip()) return;
  if (!m_bSave) {
    m_controls.SetText(id, std::to_string(value));
    return;
  }
  long long number = 0;
  // The range is tested while the number is still a long long: 2147483648 fits there but not in a
  // 32-bit int.
  if (!ParseWhole(m_controls.GetText(id), number) || number < std::numeric_limits<int>::min() ||
      number > std::numeric_limits<int>::max()) {
    Fail(id, kEnterIntegerText);
    return;
  }
  value = static_cast<int>(number);
}

void CDataExchange::Text(int id, unsigned& value) {
  if (Skip()) return;
  if (!m_bSave) {
    m_controls.SetText(id, std::to_string(value));
    return;
  }
  long long number = 0;
  const std::string text = m_controls.GetText(id);
  // The search for '-' refuses "-0", which parses to 0 and would pass the range test.
  if (!ParseWhole(text, number) || text.find('-') != std::string::npos || number < 0 ||
      number > std::numeric_limits<unsigned>::max()) {
    Fail(id, kEnterPositiveIntegerText);
    return;
  }
  value = static_cast<unsigned>(number);
}

void CDataExchange::Text(int id, std::string& value) {
  if (Skip()) return;
  if (m_bSave) {
    value = m_controls.GetText(id);
  } else {
    m_controls.SetText(id, value);
  }
}

void CDataExchange::Check(int id, int& value) {
  if (Skip()) return;
  if (m_bSave) {
    value = m_controls.GetCheck(id) ? 1 : 0;
  } else {
    m_controls.SetCheck(id, value != 0);
  }
}

void CDataExchange::Radio(std::span<const int> ids, int& value) {
  if (Skip()) return;
  if (m_bSave) {
    // With several buttons checked the last index wins; with none, -1 remains.
    value = -1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (m_controls.GetCheck(ids[i])) value = static_cast<int>(i);
    }
    return;
  }
  for (std::size_t i = 0; i < ids.size(); ++i) m_controls.SetCheck(ids[i], static_cast<int>(i) == value);
}

std::string FourNumberAddress(const std::string& text) {
  unsigned bytes[4] = {0, 0, 0, 0};
  const char* p = text.c_str();
  for (int i = 0; i < 4 && *p != '\0'; ++i) {
    // The cast keeps the low eight bits, so 300 becomes 44; an empty part counts as 0, so "10..5"
    // ends as 10.0.5.0.
    bytes[i] = static_cast<std::uint8_t>(std::atoi(p));
    const char* dot = std::strchr(p, '.');
    if (dot == nullptr) break;
    p = dot + 1;
  }
  char out[32];
  std::snprintf(out, sizeof out, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return out;
}

void CDataExchange::IpAddress(int id, std::string& value) {
  if (Skip()) return;
  if (!m_bSave) {
    m_controls.SetText(id, FourNumberAddress(value));
    return;
  }
  const std::string text = m_controls.GetText(id);
  int parts = 0;
  std::size_t start = 0;
  bool valid = true;
  while (valid) {
    const std::size_t dot = text.find('.', start);
    const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    long long number = -1;
    // ParseWhole alone would take blanks and a sign, so plain digits are required first; "1.2.3."
    // fails on its empty last part.
    valid = !part.empty() && part.find_first_not_of("0123456789") == std::string::npos && ParseWhole(part, number) &&
            number <= 255;
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (!valid || parts != 4) {
    Fail(id, kEnterAddressText);
    return;
  }
  value = FourNumberAddress(text);
}

void CDataExchange::ListIndex(int id, int& value) {
  if (Skip()) return;
  if (m_bSave) {
    value = m_controls.GetSelection(id);
  } else {
    m_controls.SetSelection(id, value);
  }
}

void CDataExchange::MinMaxInt(int id, int value, int low, int high) {
  // After a refused Text the member still has its old number; Skip() keeps that from raising a
  // second message.
  if (Skip() || !m_bSave) return;
  if (value < low || value > high) {
    char message[96];
    std::snprintf(message, sizeof message, kEnterIntegerRangeText, low, high);
    Fail(id, message);
  }
}

}  // namespace orvo::app
