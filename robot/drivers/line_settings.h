#pragma once
// The serial line's settings on a terminal device: any baud rate (250000 included) through the
// kernel's BOTHER interface, 8 data bits, the parity and stop bits asked for, raw binary mode
// (no line editing, echo, signals or character translation) and no flow control of any kind.

#include <optional>

namespace orvo::drivers {

enum class Parity { None, Odd, Even };

// One stop bit below 57600 baud, two from 57600 on (so two at the usual 250000).
int StopBitsForBaud(int baud);

struct LineSettings {
  int baud = 0;  // output speed; the input speed is set alike
  int inputBaud = 0;
  int dataBits = 0;
  int stopBits = 0;
  Parity parity = Parity::None;
  bool raw = false;                 // no input, output or local processing at all
  bool hardwareFlowControl = false;  // RTS/CTS
  bool softwareFlowControl = false;  // XON/XOFF in either direction
  bool receiverEnabled = false;
  bool modemLinesIgnored = false;
};

// Applies the settings to the open terminal `fd` and reads them back. False (errno set, EIO
// when the device did not take them) when the device refused them or reported a baud rate more
// than 3 percent off, or other framing than asked for.
bool ApplyLineSettings(int fd, int baud, Parity parity, int stopBits);

// What the device reports now; nullopt when `fd` is no terminal.
std::optional<LineSettings> ReadLineSettings(int fd);

// Discards whatever was received and not read yet.
bool FlushInput(int fd);

}  // namespace orvo::drivers
