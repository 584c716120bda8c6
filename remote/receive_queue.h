#pragma once
// The packets a remote-control connection received and the window has not taken yet, with the
// bounds that keep a peer that sends faster than the window can handle from growing memory:
//
// - A camera view replaces a view of the same camera that still waits (it would be drawn only
//   to be drawn over), and a detection list a waiting detection list; the newer one goes to the
//   end of the queue, so its order with the other packets is kept.
// - Otherwise packets queue in arrival order, and the connection stops reading (Full) while
//   kMaxWaitingPackets packets or kMaxWaitingBytes bytes wait, or an object library index
//   upload waits (each may be large and is saved and acted on whole). Nothing is dropped then:
//   the peer's own sends wait.
//
// Not locked: the connection guards it with its receive lock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "remote/remote_packet.h"

namespace orvo::remote {

inline constexpr std::size_t kMaxWaitingPackets = 64;
inline constexpr std::uint64_t kMaxWaitingBytes = 32ULL * 1024 * 1024;

// Packets of one group supersede each other while they wait (a camera's views, the detection
// lists); 0: none.
int SupersedeGroup(std::uint32_t type);

class ReceiveQueue {
 public:
  // Appends the packet, dropping the waiting packet it supersedes.
  void Push(std::unique_ptr<CRemotePacket> packet);
  // The oldest packet, or null.
  std::unique_ptr<CRemotePacket> Pop();
  // Reading is to pause until packets were taken.
  bool Full() const;
  std::size_t Count() const { return m_packets.size(); }
  std::uint64_t Bytes() const { return m_bytes; }
  void Clear();

 private:
  std::deque<std::unique_ptr<CRemotePacket>> m_packets;
  std::uint64_t m_bytes = 0;
  std::size_t m_indexUploads = 0;
};

}  // namespace orvo::remote
