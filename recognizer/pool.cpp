#include "pool.h"

#include <algorithm>
#include <cstdlib>

namespace orvo::recognizer {
namespace {

struct Pool {
  std::uint8_t* current = nullptr;  // newest block; its first 8 bytes hold the previous block
  std::size_t freeBytes = 0;
  std::size_t blocks = 0;
};

std::uint8_t*& PreviousBlock(std::uint8_t* block) {
  return *reinterpret_cast<std::uint8_t**>(block);
}

// The process-wide pools; whatever the caller left allocated is returned to the heap when the
// library is unloaded.
struct PoolSet {
  Pool pools[kPoolCount];
  long long heapLimit = -1;
  ~PoolSet() {
    for (int i = 0; i < kPoolCount; ++i) PoolFree(i);
  }
};

PoolSet g_poolSet;

std::uint8_t* HeapBlock(std::size_t size) {
  if (g_poolSet.heapLimit >= 0) {
    if (static_cast<long long>(size) > g_poolSet.heapLimit) throw std::bad_alloc();
    g_poolSet.heapLimit -= static_cast<long long>(size);
  }
  void* block = std::malloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(block);
}

}  // namespace

bool IsValidPool(int pool) { return pool >= 0 && pool < kPoolCount; }

void* PoolAlloc(int pool, std::size_t bytes) {
  if (!IsValidPool(pool)) throw std::bad_alloc();
  Pool& p = g_poolSet.pools[pool];
  if (bytes > std::numeric_limits<std::size_t>::max() - 2 * kPoolMinBlock) throw std::bad_alloc();
  const std::size_t request = (bytes + 7) & ~static_cast<std::size_t>(7);
  if (p.current == nullptr || request > p.freeBytes) {
    const std::size_t size = std::max(request + kPoolBlockHeader, kPoolMinBlock);
    std::uint8_t* block = HeapBlock(size);
    PreviousBlock(block) = p.current;
    p.current = block;
    p.freeBytes = size - kPoolBlockHeader;
    ++p.blocks;
  }
  p.freeBytes -= request;
  return p.current + kPoolBlockHeader + p.freeBytes;
}

void PoolFree(int pool) {
  if (!IsValidPool(pool)) return;
  Pool& p = g_poolSet.pools[pool];
  while (p.current != nullptr) {
    std::uint8_t* previous = PreviousBlock(p.current);
    std::free(p.current);
    p.current = previous;
  }
  p.freeBytes = 0;
  p.blocks = 0;
}

std::size_t PoolFreeBytes(int pool) { return IsValidPool(pool) ? g_poolSet.pools[pool].freeBytes : 0; }
std::size_t PoolBlockCount(int pool) { return IsValidPool(pool) ? g_poolSet.pools[pool].blocks : 0; }

void SetPoolHeapLimitForTesting(long long bytes) { g_poolSet.heapLimit = bytes; }

}  // namespace orvo::recognizer
