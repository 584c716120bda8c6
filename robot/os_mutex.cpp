/*
 * Wraps a recursive pthread mutex and reports refusals as return values and a last error, which
 * later successes do not clear.
 */
#include "robot/os_mutex.h"

namespace orvo::robot {

OsMutex::OsMutex(bool initiallyOwned) {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) {
    m_lastError = kRefused;
    return;
  }
  m_valid = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
            pthread_mutex_init(&m_mutex, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  if (!m_valid) {
    m_lastError = kRefused;
    return;
  }
  if (initiallyOwned) Lock();
}

OsMutex::~OsMutex() {
  if (m_valid) pthread_mutex_destroy(&m_mutex);
}

bool OsMutex::Lock() {
  if (!m_valid || pthread_mutex_lock(&m_mutex) != 0) {
    m_lastError = kRefused;
    return false;
  }
  return true;
}

bool OsMutex::Unlock() {
  // A recursive mutex refuses (EPERM) an unlock by a thread that does not own it.
  if (!m_valid || pthread_mutex_unlock(&m_mutex) != 0) {
    m_lastError = kRefused;
    return false;
  }
  return true;
}

// The trial lock also succeeds for a thread that already holds the recursive mutex, so the owner
// gets false; the unlock takes back only the trial's own count. An invalid mutex reads as not
// locked.
bool OsMutex::IsLocked() {
  if (!m_valid) return false;
  if (pthread_mutex_trylock(&m_mutex) != 0) return true;
  pthread_mutex_unlock(&m_mutex);
  return false;
}

std::unique_ptr<Mutex> CreateOsMutex() {
  auto mutex = std::make_unique<OsMutex>();
  if (mutex->LastError() != OsMutex::kNoError) return nullptr;
  return mutex;
}

}  // namespace orvo::robot
