#pragma once
// Checked allocation for the numeric routines. A failure writes
// "ERROR (<owner>): couldn't malloc space for <what>" to standard output and gives null;
// sizes are multiplied in size_t with an overflow check, so a huge request fails cleanly
// instead of wrapping around to a small block.

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace orvo::vision {

// n x size bytes, zero-filled when `zero` is 1; released with std::free.
void* safe_alloc(int n, int size, int zero, const char* owner, const char* what);

// The same for counts that are already size_t.
void* safe_alloc_bytes(std::size_t n, std::size_t size, bool zero, const char* owner,
                       const char* what);

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// An owned array from safe_alloc_bytes (null after a failure).
template <class T>
using Buffer = std::unique_ptr<T[], FreeDeleter>;

template <class T>
Buffer<T> alloc_buffer(std::size_t count, bool zero, const char* owner, const char* what) {
  return Buffer<T>(static_cast<T*>(safe_alloc_bytes(count, sizeof(T), zero, owner, what)));
}

}  // namespace orvo::vision
