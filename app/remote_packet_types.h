#pragma once
// Numbers of the remote-control packet types that code outside the remote-control link builds
// or reads. The link's complete table of types belongs here as well; it grows with that code.

#include <cstdint>

namespace orvo::app {

enum RemotePacketType : std::uint32_t {
  RP_SETTING = 49,  // both ways: one setting, its key with its NUL, then its value bytes
};

}  // namespace orvo::app
