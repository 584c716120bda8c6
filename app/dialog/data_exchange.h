#pragma once
// Moving a dialog's values between its members and its controls, in either direction, with the
// checks a dialog framework makes on the way in: a number field must hold a number, and a value
// with a range must lie within it. The first failed check shows its message, puts the focus on
// the control and makes every later step of the same exchange do nothing; the caller then keeps
// the dialog open. GUI thread.

#include <span>
#include <string>

#include "app/dialog/control_host.h"
#include "app/dialog/prompts.h"

namespace orvo::app {

inline constexpr const char* kEnterIntegerText = "Please enter an integer.";
inline constexpr const char* kEnterPositiveIntegerText = "Please enter a positive integer.";
inline constexpr const char* kEnterIntegerRangeText = "Please enter an integer between %d and %d.";
inline constexpr const char* kEnterAddressText = "Please enter an address of four numbers between 0 and 255.";

// The dotted form of up to four numbers at the start of `text`, each kept as a byte (C library
// text-to-integer), missing ones 0: "10.1.2" gives "10.1.2.0".
std::string FourNumberAddress(const std::string& text);

class CDataExchange {
 public:
  // `save`: controls to members (with the checks); otherwise members to controls.
  CDataExchange(ControlHost& controls, Prompts& prompts, bool save);

  bool Saving() const { return m_bSave; }
  bool Failed() const { return m_bFailed; }

  // An edit and a number: shown as "%d" / "%u"; read as an optionally signed decimal number
  // with blanks around it, which must fit the type.
  void Text(int id, int& value);
  void Text(int id, unsigned& value);
  // An edit and a text, as it stands.
  void Text(int id, std::string& value);
  // A check box and 0/1.
  void Check(int id, int& value);
  // A set of radio buttons, in order, and the index of the checked one (-1: none).
  void Radio(std::span<const int> ids, int& value);
  // An IP address control and its dotted text: shown as FourNumberAddress; read back only as
  // four numbers of 0 to 255 separated by dots.
  void IpAddress(int id, std::string& value);
  // A list's selected index (-1: none).
  void ListIndex(int id, int& value);
  // After Text when saving: the value must lie within low..high.
  void MinMaxInt(int id, int value, int low, int high);

 private:
  bool Skip() const { return m_bFailed; }
  void Fail(int id, const std::string& message);

  ControlHost& m_controls;
  Prompts& m_prompts;
  const bool m_bSave;
  bool m_bFailed = false;
};

}  // namespace orvo::app
