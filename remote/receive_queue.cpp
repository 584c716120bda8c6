/*
 * Holds received packets in order while keeping running totals of their bytes and index uploads,
 * so Full answers without walking the queue. Push adds to the totals and Pop takes the same
 * amounts off. Push itself refuses nothing, so its caller has to ask Full before reading more.
 */
#include "remote/receive_queue.h"

#include <algorithm>

namespace orvo::remote {

using namespace app;

int SupersedeGroup(std::uint32_t type) {
  switch (type) {
    case RP_VIEW_RAW:
    case RP_VIEW_JPEG:
      return 1;
    case RP_OBSTACLE_VIEW_RAW:
    case RP_OBSTACLE_VIEW_JPEG:
      return 2;
    case RP_DETECTIONS:
      return 3;
    default:
      return 0;
  }
}

namespace {

bool IsIndexUpload(std::uint32_t type) {
  return type == RP_LIBRARY_INDEX_UPDATE || type == RP_LIBRARY_INDEX_DELETE || type == RP_LIBRARY_INDEX_ADD;
}

}  // namespace

void ReceiveQueue::Push(std::unique_ptr<CRemotePacket> packet) {
  if (const int group = SupersedeGroup(packet->Type()); group != 0) {
    // One match is enough: each Push removes the waiting packet of its group, so no group has two
    // in the queue.
    const auto waiting = std::find_if(m_packets.begin(), m_packets.end(),
                                      [&](const auto& other) { return SupersedeGroup(other->Type()) == group; });
    if (waiting != m_packets.end()) {
      // An index upload is in no group, so m_indexUploads needs no change here.
      m_bytes -= (*waiting)->WireBytes().size();
      m_packets.erase(waiting);
    }
  }
  if (IsIndexUpload(packet->Type())) ++m_indexUploads;
  m_bytes += packet->WireBytes().size();
  m_packets.push_back(std::move(packet));
}

std::unique_ptr<CRemotePacket> ReceiveQueue::Pop() {
  if (m_packets.empty()) return nullptr;
  std::unique_ptr<CRemotePacket> packet = std::move(m_packets.front());
  m_packets.pop_front();
  m_bytes -= packet->WireBytes().size();
  if (IsIndexUpload(packet->Type())) --m_indexUploads;
  return packet;
}

bool ReceiveQueue::Full() const {
  return m_packets.size() >= kMaxWaitingPackets || m_bytes >= kMaxWaitingBytes || m_indexUploads > 0;
}

void ReceiveQueue::Clear() {
  m_packets.clear();
  m_bytes = 0;
  m_indexUploads = 0;
}

}  // namespace orvo::remote
