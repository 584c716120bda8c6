// Throughput of the remote-control link over loopback: packets from Send on one connection to
// PopReceived on the other (two connection threads, the GUI thread woken per packet), against
// a blocking socket pair moving the same bytes with plain send and recv on two threads.
//
// Sizes: an 8 MiB packet (an object image) and a 38408-byte raw view (160 x 120, 16-bit).

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <thread>
#include <vector>

#include "remote/tests/remote_test_support.h"

namespace {

using namespace orvo;
using namespace orvo::remote;

void BM_LinkSendToPopReceived(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  testing::RemoteHarness harness;
  auto [left, right] = testing::LoopbackPair();
  if (state.range(1) != 0) {
    const int on = 1;
    ::setsockopt(left.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(right.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  testing::SocketConnection sender(harness.Dispatcher());
  testing::SocketConnection receiver(harness.Dispatcher());
  sender.Open(std::move(left));
  receiver.Open(std::move(right));
  const std::vector<std::uint8_t> data(size, 0x5A);
  for (auto _ : state) {
    sender.Send(app::RP_IMAGE, data);
    std::unique_ptr<CRemotePacket> packet;
    while (!(packet = receiver.PopReceived())) harness.Dispatcher().WaitAndPump(std::chrono::milliseconds(50));
    benchmark::DoNotOptimize(packet->Data().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size + 8));
}

void BM_BlockingSocketPair(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) + 8;
  auto [left, right] = testing::LoopbackPair();
  const std::vector<std::uint8_t> data(size, 0x5A);
  std::vector<std::uint8_t> in(size);
  for (auto _ : state) {
    std::thread writer([&] { testing::WriteBytes(left.Get(), data); });
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::recv(right.Get(), in.data() + got, size - got, 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    writer.join();
    benchmark::DoNotOptimize(in.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

BENCHMARK(BM_LinkSendToPopReceived)->Args({8 << 20, 0})->Args({8 << 20, 1})->Args({38408, 0})->Args({38408, 1})->UseRealTime();
BENCHMARK(BM_BlockingSocketPair)->Arg(8 << 20)->Arg(38408)->UseRealTime();

}  // namespace
