#include "robot/scoped_lock.h"

namespace orvo::robot {

// Lock and Unlock consult m_held, so repeating either does nothing and the destructor skips a
// mutex that Unlock already released.
ScopedLock::ScopedLock(Mutex* mutex) : m_mutex(mutex), m_held(mutex->Lock()) {}

ScopedLock::~ScopedLock() {
  if (m_held) m_mutex->Unlock();
}

void ScopedLock::Lock() {
  if (m_held) return;
  m_mutex->Lock();
  m_held = true;
}

void ScopedLock::Unlock() {
  if (!m_held) return;
  m_mutex->Unlock();
  m_held = false;
}

}  // namespace orvo::robot
