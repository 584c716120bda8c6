#pragma once
// Finding the motor boards' serial port: the ports of the FTDI USB-serial driver, or the list
// in the environment variable ORVO_SERIAL_PORTS (device paths separated by ':'), which replaces
// discovery so that the program can run against the motor-board simulator.

#include <optional>
#include <string>
#include <vector>

namespace orvo::drivers {

inline constexpr const char* kSerialPortsVariable = "ORVO_SERIAL_PORTS";

// "/dev/ttyUSBn" of every tty under `sysRoot`/class/tty whose device is bound to the ftdi_sio
// driver, in port-number order (ttyUSB2 before ttyUSB10).
std::vector<std::string> ListFtdiPorts(const std::string& sysRoot = "/sys");

// The override list when ORVO_SERIAL_PORTS is set (even to nothing), else ListFtdiPorts().
std::vector<std::string> ListSerialPorts();

// Port number `index` of ListSerialPorts(); nullopt when there is none.
std::optional<std::string> FindFtdiPort(int index);

}  // namespace orvo::drivers
