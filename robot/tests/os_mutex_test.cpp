/*
 * Checks a mutex that its owning thread can take again, together with the scoped lock that holds
 * it. Ownership belongs to a thread and IsLocked answers from the caller's side, so many checks
 * run on a second thread that is joined before the test goes on.
 */
#include "robot/os_mutex.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/event.h"
#include "robot/scoped_lock.h"

namespace orvo::robot {
namespace {

using platform::Event;

// Runs `body` on another thread and waits for it.
template <typename Body>
void OnOtherThread(Body body) {
  std::thread other(body);
  other.join();
}

TEST(OsMutex, NestedScopedLocksInOneThreadBothAcquire) {
  auto mutex = CreateOsMutex();
  ASSERT_NE(mutex, nullptr);
  {
    ScopedLock outer(mutex.get());
    ScopedLock inner(mutex.get());
    EXPECT_TRUE(outer.IsHeld());
    EXPECT_TRUE(inner.IsHeld());
    OnOtherThread([&] { EXPECT_TRUE(mutex->IsLocked()); });
  }
  // Both scoped locks must have released by now; one missing release would keep the mutex owned.
  OnOtherThread([&] { EXPECT_FALSE(mutex->IsLocked()); });
}

TEST(OsMutex, SecondThreadWaitsUntilTheFirstLockEnds) {
  auto mutex = CreateOsMutex();
  ASSERT_NE(mutex, nullptr);
  Event trying(Event::Mode::Manual);
  std::atomic<bool> released{false};
  std::atomic<bool> acquiredAfterRelease{false};
  // Declared outside the block because joining while first still holds the mutex would deadlock.
  std::thread second;
  {
    ScopedLock first(mutex.get());
    second = std::thread([&] {
      trying.Set();
      ScopedLock lock(mutex.get());
      acquiredAfterRelease = released.load();
    });
    trying.Wait();
    // Set while the mutex is still held, so the second thread can read false only if it got in too
    // early.
    released = true;
  }
  second.join();
  EXPECT_TRUE(acquiredAfterRelease.load());
}

TEST(OsMutex, IsLockedReportsOnlyOtherOwnersAndChangesNothing) {
  OsMutex mutex;
  EXPECT_FALSE(mutex.IsLocked());
  OnOtherThread([&] { EXPECT_FALSE(mutex.IsLocked()); });  // still free for another thread
  ASSERT_TRUE(mutex.Lock());
  EXPECT_FALSE(mutex.IsLocked());  // the owner itself may take it again
  OnOtherThread([&] { EXPECT_TRUE(mutex.IsLocked()); });
  ASSERT_TRUE(mutex.Unlock());
  EXPECT_EQ(mutex.LastError(), OsMutex::kNoError);
}

TEST(OsMutex, UnlockByANonOwnerIsRefused) {
  OsMutex mutex(/*initiallyOwned=*/true);
  OnOtherThread([&] { EXPECT_FALSE(mutex.Unlock()); });
  // Read here although the refusal happened on the other thread: the error is kept with the mutex.
  EXPECT_EQ(mutex.LastError(), OsMutex::kRefused);
  EXPECT_TRUE(mutex.Unlock());
}

TEST(OsMutex, ScopedLockCanReleaseEarlyAndRetake) {
  OsMutex mutex;
  ScopedLock lock(&mutex);
  lock.Unlock();
  EXPECT_FALSE(lock.IsHeld());
  OnOtherThread([&] { EXPECT_FALSE(mutex.IsLocked()); });
  lock.Lock();
  OnOtherThread([&] { EXPECT_TRUE(mutex.IsLocked()); });
}

}  // namespace
}  // namespace orvo::robot
