/*
 * Wraps the eventfd calls that wake a thread and the steps from a listening socket to an accepted
 * client, leaving it to AcceptNext's caller how to wait and when to stop.
 */
#include "remote/socket_support.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orvo::remote {

void DrainEventFd(int fd) {
  std::uint64_t value = 0;
  // Only an interrupted call is repeated; another error, such as EAGAIN on an empty non-blocking
  // eventfd, ends the loop.
  while (::read(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

void SignalEventFd(int fd) {
  const std::uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

platform::UniqueFd ListenOnAllAddresses(std::uint16_t port, std::uint16_t& bound) {
  platform::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const int on = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  socklen_t addressSize = sizeof address;
  if (!listener || ::setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.Get(), SOMAXCONN) != 0 ||
      ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &addressSize) != 0) {
    return {};
  }
  // getsockname has overwritten the address, so a request for port 0 yields the port the system
  // chose.
  bound = ntohs(address.sin_port);
  return listener;
}

platform::UniqueFd AcceptNext(int listener, const std::function<bool()>& wait, sockaddr_in& peer) {
  platform::UniqueFd client;
  while (!client) {
    if (!wait()) return {};
    // Set anew each round, since accept4 writes to it. A failed accept, as when the client has
    // already gone, leads back to waiting.
    socklen_t peerSize = sizeof peer;
    client = platform::UniqueFd(
        ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC));
  }
  return client;
}

std::string DottedAddress(const sockaddr_in& address) {
  char dotted[INET_ADDRSTRLEN] = "";
  ::inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
  return dotted;
}

}  // namespace orvo::remote
