#pragma once
// The engine's five memory pools.
//
// Every record the engine hands out lives in a pool and is freed only with its whole pool. A
// request is rounded up to a multiple of 8 bytes and carved from the top of the pool's current
// block downwards; a request that does not fit gets a new block of max(request + 16, 2048) bytes
// whose 16-byte header links to the previous block and holds the block's size (the rest of the
// old block is left unused).
//
// The two pools freed for every camera frame (POOL_IMAGE and POOL_CALLER) keep their freed
// blocks and hand them out again, so a frame's megabytes of pyramid images do not go back to the
// operating system and fault in afresh each time; the other pools return blocks to the heap.
// PoolRelease returns everything, spares included.
//
// A failed heap allocation throws std::bad_alloc; the exported entry points catch it (see
// entry_points.cpp), so the process never ends for lack of memory.

#include <cstddef>
#include <cstdint>

namespace orvo::recognizer {

inline constexpr int kPoolCount = 5;
inline constexpr std::size_t kPoolBlockHeader = 16;
inline constexpr std::size_t kPoolMinBlock = 2048;

bool IsValidPool(int pool);

// Uninitialised memory for `bytes` bytes, 8-byte aligned, owned by `pool`.
void* PoolAlloc(int pool, std::size_t bytes);

// Zero-filled array of `count` objects of T (T must be trivially constructible).
template <class T>
T* PoolNew(int pool, std::size_t count = 1);

// Frees every block of the pool; its free count becomes 0. Never throws.
void PoolFree(int pool);

// Frees the pool and gives its spare blocks back to the heap as well.
void PoolRelease(int pool);

// Inspection for tests.
std::size_t PoolFreeBytes(int pool);
std::size_t PoolBlockCount(int pool);
std::size_t PoolSpareCount(int pool);

// Test hook: makes heap allocations for pools fail once `bytes` more have been taken (a negative
// value switches the limit off).
void SetPoolHeapLimitForTesting(long long bytes);

// Fuzzing hook: every request gets a heap block of its own, exactly header + request bytes, and
// freed blocks go straight back to the heap, so that AddressSanitizer sees a record overrun
// into its neighbour. Every pool is released first: switch it only while the engine holds
// nothing.
void SetPoolBlockPerRecordForTesting(bool on);

}  // namespace orvo::recognizer

#include <cstring>
#include <limits>
#include <new>

template <class T>
T* orvo::recognizer::PoolNew(int pool, std::size_t count) {
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
  void* p = PoolAlloc(pool, sizeof(T) * count);
  std::memset(p, 0, sizeof(T) * count);
  return static_cast<T*>(p);
}
