// The preview hand-over between the capture library's streaming threads and the GUI thread:
// owned copies, at most one pending, nothing shown once showing is off. Also run under
// ThreadSanitizer.
#include "behaviors/preview_hand_over.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/plain_loop_dispatcher.h"

namespace orvo::behaviors {
namespace {

// A 4 x 2 frame whose bytes all hold `value`, rows padded to 12 bytes plus 4 of slack.
struct TestFrame {
  explicit TestFrame(unsigned char value) : bytes(32, value) {}
  CapturePreviewFrame View() const { return {bytes.data(), 4, 2, 16, 0, 0, 0, 0}; }
  std::vector<unsigned char> bytes;
};

TEST(PreviewHandOverTest, OnePendingCopyAtATime) {
  platform::PlainLoopDispatcher dispatcher;
  std::vector<int> shown;
  CPreviewHandOver handOver(dispatcher, [&](app::CDib24Bitmap frame) { shown.push_back(frame.Bits()[0]); });
  handOver.SetShowing(true);
  {
    TestFrame first(7);
    EXPECT_TRUE(handOver.Offer(first.View()));
    first.bytes.assign(32, 9);  // the message owns its copy
  }
  EXPECT_FALSE(handOver.Offer(TestFrame(8).View()));  // one is pending
  dispatcher.PumpMessages();
  EXPECT_EQ(shown, std::vector<int>{7});
  EXPECT_TRUE(handOver.Offer(TestFrame(10).View()));
  handOver.SetShowing(false);  // the recording ended before the frame was drawn
  dispatcher.PumpMessages();
  EXPECT_EQ(shown, std::vector<int>{7});
  EXPECT_TRUE(handOver.Offer(TestFrame(11).View()));  // handled, though not shown
}

TEST(PreviewHandOverTest, StreamingThreadsAgainstTheGuiThread) {
  platform::PlainLoopDispatcher dispatcher;
  int shown = 0;
  bool intact = true;
  CPreviewHandOver handOver(dispatcher, [&](app::CDib24Bitmap frame) {
    ++shown;
    for (int y = 0; y < frame.Height(); ++y) {
      for (int x = 0; x < frame.RowBytes(); ++x)
        intact = intact && frame.Bits()[y * frame.RowBytes() + x] == frame.Bits()[0];
    }
  });
  handOver.SetShowing(true);
  std::atomic<int> posted{0};
  std::atomic<int> running{3};
  std::vector<std::thread> streams;
  for (int t = 0; t < 3; ++t) {
    streams.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (handOver.Offer(TestFrame(static_cast<unsigned char>(t * 50 + i % 50)).View())) ++posted;
      }
      if (--running == 0) dispatcher.Quit();
    });
  }
  while (running.load() > 0) dispatcher.WaitAndPump(std::chrono::milliseconds(5));
  for (std::thread& stream : streams) stream.join();
  dispatcher.PumpMessages();
  EXPECT_EQ(shown, posted.load());
  EXPECT_GT(shown, 0);
  EXPECT_TRUE(intact);
}

}  // namespace
}  // namespace orvo::behaviors
