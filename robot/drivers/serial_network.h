#pragma once
// The serial line as the hardware layer holds it: it only opens and closes the process-wide
// port of the motor boards.

#include <string>

namespace orvo::drivers {

class Network {
 public:
  Network(std::string portName, int baudRate)
      : m_portName(std::move(portName)), m_baudRate(baudRate) {}
  virtual ~Network() = default;

  // True on failure.
  virtual bool Open() = 0;
  // True on failure.
  virtual bool Close() = 0;
  virtual bool IsOpen() = 0;

  const std::string& PortName() const { return m_portName; }
  int BaudRate() const { return m_baudRate; }

 protected:
  std::string m_portName;  // unused: the port is found by discovery
  int m_baudRate;
};

class SerialNetwork final : public Network {
 public:
  explicit SerialNetwork(int baudRate, std::string portName = {})
      : Network(std::move(portName), baudRate) {}

  bool Open() override;
  bool Close() override;
  bool IsOpen() override;
};

}  // namespace orvo::drivers
