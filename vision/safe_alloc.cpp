/*
 * Allocates blocks whose byte count is checked first, reporting every failure through one error
 * line and a null result.
 */
#include "vision/safe_alloc.h"

#include <cstring>

#include "vision/error_line.h"

namespace orvo::vision {

void* safe_alloc_bytes(std::size_t n, std::size_t size, bool zero, const char* owner,
                       const char* what) {
  std::size_t total = 0;
  void* memory = nullptr;
  if (!__builtin_mul_overflow(n, size, &total)) {
    // A block of no bytes is still a distinct pointer the caller can free.
    const std::size_t bytes = total == 0 ? 1 : total;
    // The product is already checked, so calloc gets it as a single count.
    memory = zero ? std::calloc(bytes, 1) : std::malloc(bytes);
  }
  if (memory == nullptr) {
    error_line(ErrorStream::kStandardOutput, owner, "couldn't malloc space for %s\n", what);
  }
  return memory;
}

void* safe_alloc(int n, int size, int zero, const char* owner, const char* what) {
  // Must precede the casts: -1 would become the largest size_t, and with size 0 the product would
  // be 0 and the request would succeed.
  if (n < 0 || size < 0) {
    error_line(ErrorStream::kStandardOutput, owner, "couldn't malloc space for %s\n", what);
    return nullptr;
  }
  return safe_alloc_bytes(static_cast<std::size_t>(n), static_cast<std::size_t>(size),
                          zero == 1, owner, what);
}

}  // namespace orvo::vision
