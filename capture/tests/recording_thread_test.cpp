// The end of a recording seen from its own writing thread: clips of one to three frames end
// while the caller may still be returning from motionCapture, and their end-of-recording
// callback resets the device from the writing thread. Also run under ThreadSanitizer.

#include "capture/tests/capture_test_support.h"

#include <future>

namespace vidgrab {
namespace {

constexpr int kCustomSize = 7;  // the resolution code of a size given by width and height

TEST(RecordingThreads, ShortClipsResetTheDeviceFromTheirEndCallback) {
  const std::string path = (test::scratchDir("avi-threads") / "short.avi").string();
  for (int durationMs : {100, 100, 200, 300, 100, 200, 300, 100}) {
    SCOPED_TRACE(durationMs);
    test::TestGraph t("sizes=160x120;fps=10;realtime=0");
    std::promise<void> notified;
    struct Context {
      test::TestGraph* graph;
      std::promise<void>* notified;
    } context{&t, &notified};
    const CaptureNotify notify{[](void* user, int) {
                                 auto* c = static_cast<Context*>(user);
                                 c->graph->graph->resetDevice();
                                 c->notified->set_value();
                               },
                               &context};
    int width = 160, height = 120;
    ASSERT_EQ(t.graph->motionCapture(nullptr, path.c_str(), durationMs, kCustomSize, &width, &height,
                                     -1, nullptr, 0, -1, -1, nullptr, 0, 0, 0, 0, &notify, 1234),
              1);
    notified.get_future().wait();
    t.graph->resetDevice();
  }
}

}  // namespace
}  // namespace vidgrab
