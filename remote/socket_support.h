#pragma once
// Socket steps shared by the remote-control and text command servers and connections: the
// eventfds that wake a connection thread, and listening on every local IPv4 address.

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/unique_fd.h"

namespace orvo::remote {

void DrainEventFd(int fd);
void SignalEventFd(int fd);

// A non-blocking, close-on-exec TCP socket listening on every local IPv4 address at `port` (0:
// any free one) with SO_REUSEADDR; `bound` gets the port. Invalid on failure (errno tells why).
platform::UniqueFd ListenOnAllAddresses(std::uint16_t port, std::uint16_t& bound);

// The next connection of the listener (non-blocking, close-on-exec), waiting with `wait` while
// none is there; invalid when `wait` says stop. `peer` gets the client's address.
platform::UniqueFd AcceptNext(int listener, const std::function<bool()>& wait, sockaddr_in& peer);

// The address as dotted IPv4 text.
std::string DottedAddress(const sockaddr_in& address);

}  // namespace orvo::remote
