#pragma once
// Holds a Mutex for the length of a block. A lock that the system refused is not released at
// the end.

#include "robot/os_mutex.h"

namespace orvo::robot {

class ScopedLock {
 public:
  // The mutex is not owned and must outlive the guard.
  explicit ScopedLock(Mutex* mutex);
  virtual ~ScopedLock();
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

  // Takes the mutex again after Unlock (nothing when held).
  virtual void Lock();
  // Releases the mutex before the end of the block (nothing when not held).
  virtual void Unlock();

  bool IsHeld() const { return m_held; }

 private:
  Mutex* m_mutex;
  bool m_held;
};

}  // namespace orvo::robot
