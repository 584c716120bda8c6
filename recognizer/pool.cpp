#include "pool.h"

#include <algorithm>
#include <cstdlib>

#include "orvolib.h"

namespace orvo::recognizer {
namespace {

// A block's header: the link (to the previous live block, or to the next spare) and its size.
struct BlockHeader {
  std::uint8_t* link;
  std::size_t size;
};
static_assert(sizeof(BlockHeader) == kPoolBlockHeader);

BlockHeader& Header(std::uint8_t* block) { return *reinterpret_cast<BlockHeader*>(block); }

struct Pool {
  std::uint8_t* current = nullptr;  // newest block; the header links to the previous one
  std::size_t freeBytes = 0;
  std::size_t blocks = 0;
  bool keepsSpares = false;
  std::uint8_t* spareMinimum = nullptr;  // spare blocks of kPoolMinBlock bytes
  std::uint8_t* spareLarge = nullptr;    // larger spare blocks
  std::size_t spares = 0;
  std::size_t spareBytes = 0;
};

// Spare blocks beyond this many bytes go back to the heap (a change of frame size leaves the
// old sizes unused).
constexpr std::size_t kMaxSpareBytes = 64u << 20;

void FreeChain(std::uint8_t* block) {
  while (block != nullptr) {
    std::uint8_t* next = Header(block).link;
    std::free(block);
    block = next;
  }
}

// The process-wide pools; everything is returned to the heap when the library is unloaded.
struct PoolSet {
  Pool pools[kPoolCount];
  long long heapLimit = -1;
  bool blockPerRecord = false;
  PoolSet() {
    pools[POOL_IMAGE].keepsSpares = true;
    pools[POOL_CALLER].keepsSpares = true;
  }
  ~PoolSet() {
    for (int i = 0; i < kPoolCount; ++i) PoolRelease(i);
  }
};

PoolSet g_poolSet;

// A spare block for a new block of `size` bytes, or null: a minimum-size spare for a minimum-size
// block; otherwise the smallest large spare that fits without wasting more than half of it.
std::uint8_t* TakeSpare(Pool& p, std::size_t size) {
  std::uint8_t** best = nullptr;
  if (size <= kPoolMinBlock) {
    if (p.spareMinimum != nullptr) best = &p.spareMinimum;
  } else {
    for (std::uint8_t** at = &p.spareLarge; *at != nullptr; at = &Header(*at).link) {
      const std::size_t s = Header(*at).size;
      if (s >= size && s / 2 <= size && (best == nullptr || s < Header(*best).size)) best = at;
    }
  }
  if (best == nullptr) return nullptr;
  std::uint8_t* block = *best;
  *best = Header(block).link;
  --p.spares;
  p.spareBytes -= Header(block).size;
  return block;
}

void ReleaseSpares(Pool& p) {
  FreeChain(p.spareMinimum);
  FreeChain(p.spareLarge);
  p.spareMinimum = nullptr;
  p.spareLarge = nullptr;
  p.spares = 0;
  p.spareBytes = 0;
}

std::uint8_t* HeapBlock(std::size_t size) {
  if (g_poolSet.heapLimit >= 0) {
    if (static_cast<long long>(size) > g_poolSet.heapLimit) throw std::bad_alloc();
    g_poolSet.heapLimit -= static_cast<long long>(size);
  }
  void* block = std::malloc(size);
  if (block == nullptr) throw std::bad_alloc();
  auto* b = static_cast<std::uint8_t*>(block);
  Header(b).size = size;
  return b;
}

}  // namespace

bool IsValidPool(int pool) { return pool >= 0 && pool < kPoolCount; }

void* PoolAlloc(int pool, std::size_t bytes) {
  if (!IsValidPool(pool)) throw std::bad_alloc();
  Pool& p = g_poolSet.pools[pool];
  if (bytes > std::numeric_limits<std::size_t>::max() - 2 * kPoolMinBlock) throw std::bad_alloc();
  if (g_poolSet.blockPerRecord) {
    std::uint8_t* block = HeapBlock(kPoolBlockHeader + bytes);
    Header(block).link = p.current;
    p.current = block;
    p.freeBytes = 0;
    ++p.blocks;
    return block + kPoolBlockHeader;
  }
  const std::size_t request = (bytes + 7) & ~static_cast<std::size_t>(7);
  if (p.current == nullptr || request > p.freeBytes) {
    const std::size_t size = std::max(request + kPoolBlockHeader, kPoolMinBlock);
    std::uint8_t* block = p.keepsSpares ? TakeSpare(p, size) : nullptr;
    if (block == nullptr) block = HeapBlock(size);
    Header(block).link = p.current;
    p.current = block;
    p.freeBytes = Header(block).size - kPoolBlockHeader;
    ++p.blocks;
  }
  p.freeBytes -= request;
  return p.current + kPoolBlockHeader + p.freeBytes;
}

void PoolFree(int pool) {
  if (!IsValidPool(pool)) return;
  Pool& p = g_poolSet.pools[pool];
  while (p.current != nullptr) {
    std::uint8_t* block = p.current;
    p.current = Header(block).link;
    if (!p.keepsSpares || g_poolSet.blockPerRecord) {
      std::free(block);
      continue;
    }
    std::uint8_t*& list = Header(block).size == kPoolMinBlock ? p.spareMinimum : p.spareLarge;
    Header(block).link = list;
    list = block;
    ++p.spares;
    p.spareBytes += Header(block).size;
  }
  p.freeBytes = 0;
  p.blocks = 0;
  if (p.spareBytes > kMaxSpareBytes) ReleaseSpares(p);
}

void PoolRelease(int pool) {
  if (!IsValidPool(pool)) return;
  PoolFree(pool);
  ReleaseSpares(g_poolSet.pools[pool]);
}

std::size_t PoolFreeBytes(int pool) { return IsValidPool(pool) ? g_poolSet.pools[pool].freeBytes : 0; }
std::size_t PoolBlockCount(int pool) { return IsValidPool(pool) ? g_poolSet.pools[pool].blocks : 0; }
std::size_t PoolSpareCount(int pool) { return IsValidPool(pool) ? g_poolSet.pools[pool].spares : 0; }

void SetPoolHeapLimitForTesting(long long bytes) { g_poolSet.heapLimit = bytes; }

void SetPoolBlockPerRecordForTesting(bool on) {
  for (int i = 0; i < kPoolCount; ++i) PoolRelease(i);
  g_poolSet.blockPerRecord = on;
}

}  // namespace orvo::recognizer
