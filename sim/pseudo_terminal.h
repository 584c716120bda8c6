#pragma once
// A pseudo-terminal standing in for the motor boards' serial port: the driver opens the
// subsidiary side by its path; the simulator reads and writes the controlling side. The
// simulator keeps the subsidiary side open as well, so the line stays up while no driver has it
// open. The line settings the driver makes show through on the controlling side.

#include <memory>
#include <optional>
#include <string>

#include "platform/unique_fd.h"

namespace orvo::sim {

// The line as the driver set it up.
struct LineView {
  int baud = 0;
  int dataBits = 0;
  int stopBits = 0;
  bool parityEnabled = false;
  bool raw = false;  // no line editing, echo, signals, or CR/LF or case translation
  bool softwareFlowControl = false;
  bool hardwareFlowControl = false;

  // Start bit, data bits, parity bit and stop bits.
  int BitsPerByte() const { return 1 + dataBits + (parityEnabled ? 1 : 0) + stopBits; }
};

class PseudoTerminal {
 public:
  // Null, with the reason in `error`, when the system gives no pseudo-terminal.
  static std::unique_ptr<PseudoTerminal> Open(std::string* error);

  int ControllingFd() const { return m_controlling.Get(); }
  const std::string& Path() const { return m_path; }

  std::optional<LineView> ReadLine() const;

 private:
  PseudoTerminal() = default;

  platform::UniqueFd m_controlling;
  platform::UniqueFd m_keepAlive;
  std::string m_path;
};

}  // namespace orvo::sim
