#pragma once
// A blocking client socket connected to a server of the target on 127.0.0.1. It leaves no
// TIME_WAIT behind when it is closed (linger 0: the close resets), since a campaign opens
// hundreds of connections a second and would otherwise use up the machine's ephemeral ports.
// A connection that cannot be made stops the fuzzer with the system's reason.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "platform/unique_fd.h"

namespace orvo::fuzz {

inline platform::UniqueFd ConnectLoopback(std::uint16_t port) {
  platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (!fd || ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const std::string reason = std::string("the client cannot connect: ") + std::strerror(errno);
    Fail(reason.c_str());
  }
  const linger reset{1, 0};
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  return fd;
}

}  // namespace orvo::fuzz
