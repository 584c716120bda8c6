#pragma once
// The robot side's own lock interface: an abstract Mutex, its implementation on a system mutex
// (recursive and owned by a thread, as the motor-board driver and the serial transport expect)
// and the factory that makes one.

#include <pthread.h>

#include <atomic>
#include <memory>

namespace orvo::robot {

class Mutex {
 public:
  virtual ~Mutex() = default;
  // Waits without a time limit; false when the system refused.
  virtual bool Lock() = 0;
  // False when the system refused (for example: the caller does not own the mutex).
  virtual bool Unlock() = 0;
  // True when another thread holds the mutex; never changes who holds it.
  virtual bool IsLocked() = 0;
};

class OsMutex final : public Mutex {
 public:
  static constexpr int kNoError = 0;
  static constexpr int kRefused = 7;

  explicit OsMutex(bool initiallyOwned = false);
  ~OsMutex() override;
  OsMutex(const OsMutex&) = delete;
  OsMutex& operator=(const OsMutex&) = delete;

  bool Lock() override;
  bool Unlock() override;
  bool IsLocked() override;

  // kNoError, or kRefused after the system refused an operation.
  int LastError() const { return m_lastError.load(); }

 private:
  pthread_mutex_t m_mutex;
  bool m_valid = false;
  std::atomic<int> m_lastError{kNoError};
};

// A new unnamed mutex, not held; null when the system cannot supply one.
std::unique_ptr<Mutex> CreateOsMutex();

}  // namespace orvo::robot
