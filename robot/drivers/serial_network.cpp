/*
 * Turns the port functions' result codes into the interface's booleans, where true from Open or
 * Close means failure.
 */
#include "robot/drivers/serial_network.h"

#include "robot/drivers/serial_port.h"
#include "robot/drivers/transport_errors.h"

namespace orvo::drivers {

bool SerialNetwork::Open() { return OpenPort(m_baudRate) != transport_error::kOk; }

bool SerialNetwork::Close() { return ClosePort() != transport_error::kOk; }

bool SerialNetwork::IsOpen() { return PortHandle() >= 0; }

}  // namespace orvo::drivers
