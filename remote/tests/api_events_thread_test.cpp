// Event lines posted from two other threads (as the control thread's motion completion and the
// sound worker do) while the GUI thread flushes them to a client that reads: every line
// arrives once, each thread's in its order.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/password_digest.h"
#include "remote/api_interface.h"
#include "remote/tests/api_test_client.h"
#include "remote/tests/recording_text_interface_host.h"
#include "remote/tests/remote_test_support.h"

namespace orvo::remote {
namespace {

using namespace std::chrono_literals;

// The dialog runs the test's steps while it is up.
class StepsDialog final : public ApiInUseDialogs, public ApiInUseDialog {
 public:
  std::function<void()> steps;
  ApiInUseResult RunApiInUse(const std::function<void(ApiInUseDialog*)>& opened) override {
    opened(this);
    // Emptied before the call, so the steps run once even if the dialog is opened again.
    if (auto run = std::exchange(steps, nullptr)) run();
    opened(nullptr);
    return {};
  }
  void End() override {}
};

TEST(ApiEventsThreadTest, LinesFromTwoThreadsReachTheClientWholeAndInOrder) {
  testing::RemoteHarness harness;
  // The dialog and the refusals are declared before the interface that is given them, so they
  // outlive it.
  StepsDialog dialog;
  CLoginBackoff refusals;
  CTextInterface api(TextInterfaceEnvironment{harness.Dispatcher(), dialog, refusals,
                                              [] { return app::DigestPassword("pw"); }, nullptr, nullptr,
                                              nullptr, nullptr});
  testing::RecordingTextInterfaceHost host;
  api.AttachHost(&host);
  api.Listen(0);
  ASSERT_TRUE(api.Server().WaitListening(10s));
  testing::LineClient client(api.Server().ListeningPort());
  constexpr int kPerThread = 3000;
  int received[2] = {0, 0};
  bool inOrder = true;
  // The steps run inside the dialog, which the login opens while the last PumpUntil of the test is
  // pumping, so the pumps here are nested in it. A failed ASSERT leaves only this lambda, and
  // those below come before the threads start.
  dialog.steps = [&] {
    std::string line;
    ASSERT_TRUE(harness.PumpUntil([&] { return client.TryReadLine(line); }));
    ASSERT_EQ(line, "OK");
    client.Send("events\n");
    ASSERT_TRUE(harness.PumpUntil([&] { return client.TryReadLine(line); }));
    ASSERT_EQ(line, "OK");
    std::thread control([&] {
      for (int i = 0; i < kPerThread; ++i) api.PostAPIEvent("move done " + std::to_string(i));
    });
    std::thread sound([&] {
      for (int i = 0; i < kPerThread; ++i) api.PostAPIEvent("play done " + std::to_string(i));
    });
    // The result is not asserted here: leaving before the joins would destroy running threads,
    // which terminates the program.
    harness.PumpUntil(
        [&] {
          while (client.TryReadLine(line)) {
            const int thread = line.starts_with("move") ? 0 : 1;
            // Each thread's next line must end with the number of its lines so far, so a lost,
            // repeated or swapped line shows. The blank matters: when 2 is due, "move done 12"
            // ends with "2" but not with " 2".
            inOrder = inOrder && line.ends_with(" " + std::to_string(received[thread]));
            ++received[thread];
          }
          return received[0] + received[1] == 2 * kPerThread;
        },
        120s);
    control.join();
    sound.join();
  };
  client.Send("login pw\n");
  // Waits longer than the 120 s inside the steps, so that the inner wait runs out first and the
  // threads are joined.
  ASSERT_TRUE(harness.PumpUntil([&] { return received[0] + received[1] == 2 * kPerThread; }, 150s));
  EXPECT_EQ(received[0], kPerThread);
  EXPECT_EQ(received[1], kPerThread);
  EXPECT_TRUE(inOrder);
}

}  // namespace
}  // namespace orvo::remote
