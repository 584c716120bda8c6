// Threads around one connection: three senders and the ticker at once, while the GUI thread
// pops what arrives; every packet arrives whole, each sender's in its own order. Every 25th
// packet is large, so that kept blocks pass between the senders, both connection threads and
// the GUI thread.

#include <gtest/gtest.h>

#include <thread>

#include "platform/little_endian.h"
#include "remote/tests/remote_test_support.h"

namespace orvo::remote {
namespace {

using namespace app;
using namespace testing;

TEST(RemoteConnectionThreads, SendersOnThreeThreadsAndTheTickerKeepEveryPacketWholeAndInOrder) {
  RemoteHarness harness;
  SystemTickTimer timer;
  auto [left, right] = LoopbackPair();
  SocketConnection sender(harness.Dispatcher(), &timer);
  SocketConnection receiver(harness.Dispatcher(), &timer);
  sender.SetSendIdleTimer(true, 1);
  receiver.SetReceiveIdleTimer(true, 1);
  sender.Open(std::move(left));
  receiver.Open(std::move(right));

  constexpr int kPerThread = 300;
  const auto sizeOf = [](std::uint32_t i) -> std::size_t { return 8 + (i % 25 == 0 ? 300000 + i : (i * 37) % 5000); };
  std::vector<std::thread> threads;
  for (std::uint32_t t = 0; t < 3; ++t) {
    threads.emplace_back([&sender, &sizeOf, t] {
      for (std::uint32_t i = 0; i < kPerThread; ++i) {
        std::vector<std::uint8_t> data;
        platform::AppendLe32(data, t);
        platform::AppendLe32(data, i);
        data.resize(sizeOf(i), static_cast<std::uint8_t>(i + t));
        sender.Send(i % 25 == 0 ? RP_IMAGE : RP_SPEECH, data);
        if (i % 50 == 0) (void)sender.GetSendQueueCount();
      }
    });
  }
  std::uint32_t next[3] = {0, 0, 0};
  int received = 0;
  const bool all = harness.PumpUntil([&] {
    while (auto packet = receiver.PopReceived()) {
      const auto data = packet->Data();
      const std::uint32_t t = platform::LoadLe32(data.data());
      const std::uint32_t i = platform::LoadLe32(data.data() + 4);
      EXPECT_EQ(i, next[t]++);
      EXPECT_EQ(data.size(), sizeOf(i));
      EXPECT_EQ(data.back(), static_cast<std::uint8_t>(i + t));
      ++received;
    }
    return received == 3 * kPerThread;
  });
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(all);
  sender.Stop();
  receiver.Stop();
}

}  // namespace
}  // namespace orvo::remote
