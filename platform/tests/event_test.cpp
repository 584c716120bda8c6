/*
 * Checks both reset modes of Event with real threads, whose scheduling may put Set before or after
 * a wait begins.
 */
#include "platform/event.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace orvo::platform {
namespace {

using namespace std::chrono_literals;

TEST(Event, ManualResetReleasesEveryWaiterAndStaysSet) {
  Event event(Event::Mode::Manual);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      event.Wait();
      ++released;
    });
  }
  event.Set();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(released.load(), 3);
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_FALSE(event.WaitFor(0ms));
}

TEST(Event, AutoResetReleasesOneWaitPerSet) {
  Event event(Event::Mode::Auto, true);
  // The event starts set and this wait uses that up, so the next one times out.
  EXPECT_TRUE(event.WaitFor(0ms));
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.WaitFor(1ms));

  std::atomic<int> released{0};
  std::thread first([&] { event.Wait(); ++released; });
  std::thread second([&] { event.Wait(); ++released; });
  // One Set may free one thread only; the other stays blocked until the second Set, without which
  // its join would hang.
  event.Set();
  while (released.load() == 0) std::this_thread::yield();
  EXPECT_EQ(released.load(), 1);
  event.Set();
  first.join();
  second.join();
  EXPECT_EQ(released.load(), 2);
}

}  // namespace
}  // namespace orvo::platform
