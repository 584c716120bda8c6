/*
 * Defines how long each packet type's data may be, builds packets in memory, and converts simple
 * values to and from their little-endian data. The length rules come from one table, which
 * MaxPacketLength and FixedPacketLength look up by type. A packet's header and data lie together
 * in one block, taken from a process-wide pool when the packet is built and given back when its
 * owner releases it. The pool is the only changing state shared between packets, and a mutex
 * guards it.
 */
#include "remote/remote_packet.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/little_endian.h"

namespace orvo::remote {

using namespace app;

namespace {

constexpr std::uint32_t kKiB = 1024;
constexpr std::uint32_t kMiB = 1024 * kKiB;
constexpr std::uint32_t kTextLimit = 64 * kKiB;
constexpr std::uint32_t kListLimit = 16 * kMiB;
// Bounds the whole data of a file packet, so the file header and name count towards it too.
constexpr std::uint32_t kFileLimit = 64 * kMiB;

// Empty allows no data and Fixed names an exact length; Text, List and File only set an upper
// limit.
enum class Form { Empty, Fixed, Text, List, File };

struct FormRow {
  std::uint32_t type;
  Form form;
  std::uint32_t fixedLength;  // Fixed only
};

// Every type whose data is not a text; the rest (and unknown numbers) are texts.
constexpr FormRow kForms[] = {
    {RP_LOGIN_BAD_PASSWORD, Form::Empty, 0},
    {RP_LOGIN_VERSION_MISMATCH, Form::Empty, 0},
    {RP_LOGIN_ACCEPTED, Form::Empty, 0},
    {RP_LOGOUT, Form::Empty, 0},
    {RP_KEEPALIVE, Form::Empty, 0},
    {RP_VIEW_RAW, Form::List, 0},
    {RP_VIEW_JPEG, Form::List, 0},
    {RP_VIEW_STOPPED, Form::Empty, 0},
    {RP_OBSTACLE_VIEW_RAW, Form::List, 0},
    {RP_OBSTACLE_VIEW_JPEG, Form::List, 0},
    {RP_OBSTACLE_VIEW_STOPPED, Form::Empty, 0},
    {RP_DRIVE, Form::Fixed, 4},
    {RP_BEHAVIORS, Form::File, 0},
    {RP_TRY_IT, Form::Fixed, 4},
    {RP_RUN, Form::Empty, 0},
    {RP_STOP, Form::Empty, 0},
    {RP_SIGNAL_LOST, Form::Empty, 0},
    {RP_TRY_IT_DONE, Form::Empty, 0},
    {RP_DETECTIONS, Form::List, 0},
    {RP_POSITION, Form::Fixed, 16},
    {RP_BATTERY, Form::Fixed, 16},
    {RP_COLOR_SNAPSHOT_REQUEST, Form::Empty, 0},
    {RP_COLOR_SNAPSHOT, Form::File, 0},
    {RP_COLOR_SNAPSHOT_FAILED, Form::Empty, 0},
    {RP_ROBOT_STATUS, Form::Fixed, 4},
    {RP_LIBRARY_INDEX, Form::File, 0},
    {RP_LIBRARY_INDEX_UPDATE, Form::File, 0},
    {RP_LIBRARY_INDEX_DELETE, Form::File, 0},
    {RP_LIBRARY_INDEX_ADD, Form::File, 0},
    {RP_LIBRARY_IMAGE_INFO, Form::File, 0},
    {RP_LIBRARY_END, Form::Empty, 0},
    {RP_THUMBNAIL, Form::File, 0},
    {RP_IMAGE, Form::File, 0},
    {RP_OBJECT_SNAPSHOT_REQUEST, Form::Empty, 0},
    {RP_OBJECT_SNAPSHOT, Form::File, 0},
    {RP_OBJECT_SNAPSHOT_FAILED, Form::Empty, 0},
    {RP_SAVE_SNAPSHOT_RESULT, Form::Fixed, 4},
    {RP_SOUND_STATE, Form::Fixed, 4},
    {RP_RECOGNITION_STATE, Form::Fixed, 4},
    {RP_BEHAVIORS_COMPLETED, Form::Empty, 0},
    {RP_SETTINGS_REQUEST, Form::Empty, 0},
    {RP_COMPRESSORS_REQUEST, Form::Empty, 0},
    {RP_SETTINGS_END, Form::Empty, 0},
    {RP_SETTINGS_CANCEL, Form::Empty, 0},
    {RP_RESTART_SOUND, Form::Empty, 0},
    {RP_RESTART_CAMERAS, Form::Empty, 0},
    {RP_FEATURES_REQUEST, Form::Fixed, 4},
    {RP_FEATURES, Form::List, 0},
    {RP_VIEW_SIZE, Form::Fixed, 8},
};

// Null means the type has no row, which callers treat as a text or as having no fixed length. A
// new type with other data therefore needs a row, or it gets the 64 KiB text limit.
const FormRow* FindForm(std::uint32_t type) {
  const auto* end = std::end(kForms);
  const auto* row = std::find_if(std::begin(kForms), end, [type](const FormRow& r) { return r.type == type; });
  return row == end ? nullptr : row;
}

// Large packet blocks (images, files, views) are kept when their packet goes and handed to the
// next packet that fits, so that a stream of large packets writes into memory that is already
// paged in instead of faulting a fresh block in for every packet (on the sending side for the
// copy Send makes, on the receiving side for the receive). At most kMaxKeptBytes stay kept.
class BlockPool {
 public:
  // Smaller blocks go straight to the heap and never touch the lock.
  static constexpr std::size_t kMinKept = 256 * kKiB;
  static constexpr std::size_t kMaxKeptBytes = 32 * kMiB;

  // A block of at least `size` bytes and its capacity: a kept one that is not more than twice
  // as large, or a new one.
  std::pair<std::uint8_t*, std::size_t> Take(std::size_t size) {
    if (size >= kMinKept) {
      std::lock_guard lock(m_lock);
      auto best = m_kept.end();
      for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        // Picks the tightest fit. For a 1 MiB request, kept blocks of 1.5 and 2 MiB both qualify
        // and the 1.5 MiB one is taken; a 3 MiB block is passed over, so a small packet does not
        // tie up a large block.
        if (it->second >= size && it->second / 2 <= size && (best == m_kept.end() || it->second < best->second)) {
          best = it;
        }
      }
      if (best != m_kept.end()) {
        // Copied first, because erase invalidates the iterator.
        const auto block = *best;
        m_kept.erase(best);
        m_keptBytes -= block.second;
        return block;
      }
    }
    // Reached without the lock, so an allocation does not hold up other threads. The bytes are not
    // initialized, and a reused block still holds an earlier packet's data.
    return {new std::uint8_t[size], size};
  }

  // Takes ownership of the block, which must come from Take with the capacity Take returned, since
  // the kept total is reckoned from it. With 20 MiB kept, a 16 MiB block would make 36 and is
  // freed instead; a block above 32 MiB is never kept.
  void Give(std::uint8_t* block, std::size_t capacity) {
    if (capacity >= kMinKept) {
      std::lock_guard lock(m_lock);
      if (m_keptBytes + capacity <= kMaxKeptBytes) {
        m_kept.emplace_back(block, capacity);
        m_keptBytes += capacity;
        return;
      }
    }
    delete[] block;
  }

 private:
  std::mutex m_lock;
  std::vector<std::pair<std::uint8_t*, std::size_t>> m_kept;
  std::size_t m_keptBytes = 0;
};

// One pool for the process, never destroyed: packets may outlive static objects at exit.
BlockPool& Blocks() {
  static BlockPool* const pool = new BlockPool;
  return *pool;
}

}  // namespace

// Uses the capacity stored in the deleter, not the packet's size, because a reused block can be
// larger than its packet.
void CRemotePacket::BlockRelease::operator()(std::uint8_t* block) const {
  if (block != nullptr) Blocks().Give(block, capacity);
}

CRemotePacket::CRemotePacket(std::uint32_t type, std::span<const std::uint8_t> data)
    : CRemotePacket(type, static_cast<std::uint32_t>(data.size())) {
  // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
  if (!data.empty()) std::memcpy(m_bytes.get() + kPacketHeaderSize, data.data(), data.size());
}

// Writes only the header; the data bytes stay unset until the caller fills them, as the
// constructor above does.
CRemotePacket::CRemotePacket(std::uint32_t type, std::uint32_t length)
    : m_type(type),
      m_size(std::size_t{kPacketHeaderSize} + length),
      m_bytes(nullptr, BlockRelease{}) {
  const auto [block, capacity] = Blocks().Take(m_size);
  // The block gets its owner before the header vector allocates, so an exception there still
  // returns it to the pool. The assignment also replaces the deleter, which brings in the real
  // capacity.
  m_bytes = std::unique_ptr<std::uint8_t[], BlockRelease>(block, BlockRelease{capacity});
  std::vector<std::uint8_t> header;
  platform::AppendLe32(header, type);
  platform::AppendLe32(header, length);
  std::memcpy(m_bytes.get(), header.data(), kPacketHeaderSize);
}

// Gives the limit for the data alone, without the packet header: 0 for RP_KEEPALIVE, 4 for
// RP_DRIVE, 64 MiB for RP_IMAGE and 64 KiB for an unknown number.
std::uint32_t MaxPacketLength(std::uint32_t type) {
  const FormRow* row = FindForm(type);
  if (!row) return kTextLimit;
  switch (row->form) {
    case Form::Empty: return 0;
    case Form::Fixed: return row->fixedLength;
    case Form::Text: return kTextLimit;
    case Form::List: return kListLimit;
    case Form::File: return kFileLimit;
  }
  return kTextLimit;
}

// Types with empty data also give nullopt, not 0; their limit comes from MaxPacketLength.
std::optional<std::uint32_t> FixedPacketLength(std::uint32_t type) {
  const FormRow* row = FindForm(type);
  if (!row || row->form != Form::Fixed) return std::nullopt;
  return row->fixedLength;
}

std::vector<std::uint8_t> EncodeU32(std::uint32_t value) {
  std::vector<std::uint8_t> out;
  platform::AppendLe32(out, value);
  return out;
}

std::vector<std::uint8_t> EncodeU32Pair(std::uint32_t first, std::uint32_t second) {
  std::vector<std::uint8_t> out;
  platform::AppendLe32(out, first);
  platform::AppendLe32(out, second);
  return out;
}

std::vector<std::uint8_t> EncodePosition(double x, double y) {
  std::vector<std::uint8_t> out;
  platform::AppendLeDouble(out, x);
  platform::AppendLeDouble(out, y);
  return out;
}

// 8 bytes of level, 4 of flag and 4 reserved make the 16 that the table fixes for RP_BATTERY.
std::vector<std::uint8_t> EncodeBattery(double level, bool charging) {
  std::vector<std::uint8_t> out;
  platform::AppendLeDouble(out, level);
  platform::AppendLe32(out, charging ? 1 : 0);
  platform::AppendLe32(out, 0);  // reserved
  return out;
}

// Cuts at the first NUL, where DecodeText would stop anyway; without one, find gives npos and the
// whole text is kept. An empty text still becomes one byte, the NUL.
std::vector<std::uint8_t> EncodeText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::uint8_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

// Like the other fixed decoders below, rejects data that is too short and ignores bytes beyond
// those it needs.
std::optional<std::uint32_t> DecodeU32(std::span<const std::uint8_t> data) {
  if (data.size() < 4) return std::nullopt;
  return platform::LoadLe32(data.data());
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> DecodeU32Pair(std::span<const std::uint8_t> data) {
  if (data.size() < 8) return std::nullopt;
  return std::pair{platform::LoadLe32(data.data()), platform::LoadLe32(data.data() + 4)};
}

std::optional<std::pair<double, double>> DecodePosition(std::span<const std::uint8_t> data) {
  if (data.size() < 16) return std::nullopt;
  return std::pair{platform::LoadLeDouble(data.data()), platform::LoadLeDouble(data.data() + 8)};
}

// Any nonzero flag counts as charging. The reserved bytes must be there but are not read.
std::optional<BatteryReport> DecodeBattery(std::span<const std::uint8_t> data) {
  if (data.size() < 16) return std::nullopt;
  return BatteryReport{platform::LoadLeDouble(data.data()), platform::LoadLe32(data.data() + 8) != 0};
}

// The NUL is optional here: without one, all the data becomes the text, and empty data gives an
// empty string.
std::string DecodeText(std::span<const std::uint8_t> data) {
  const auto nul = std::find(data.begin(), data.end(), std::uint8_t{0});
  return std::string(data.begin(), nul);
}

}  // namespace orvo::remote
