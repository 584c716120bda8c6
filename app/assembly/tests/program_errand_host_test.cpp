// The errand's message box: posted from the errand's thread, shown on the GUI thread with its
// caption; while the host is detached it goes to stderr and nothing reaches the GUI.

#include "app/assembly/program_errand_host.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/tests/scripted_prompts.h"
#include "platform/plain_loop_dispatcher.h"

namespace orvo::app {
namespace {

TEST(ProgramErrandHostTest, MessageBoxIsShownOnTheGuiThreadOnlyWhileAttached) {
  platform::PlainLoopDispatcher dispatcher;
  testing::ScriptedPrompts prompts;
  CProgramErrandHost host;
  host.Attach(&dispatcher, &prompts);
  std::thread errand([&] {
    host.Beep(true);
    host.PlaySound("wav/thereugo1.wav", true);  // no sound output yet: returns at once
    host.ShowMessage("Failed to reach first marker!", "Beer Run");
  });
  errand.join();
  EXPECT_TRUE(prompts.Boxes().empty());  // the errand did not wait for the box
  dispatcher.PumpMessages();
  ASSERT_EQ(prompts.Boxes().size(), 1u);
  EXPECT_EQ(prompts.Boxes()[0].text, "Failed to reach first marker!");
  EXPECT_EQ(prompts.Boxes()[0].caption, "Beer Run");

  host.Attach(nullptr, nullptr);
  ::testing::internal::CaptureStderr();
  host.ShowMessage("Failed to reach first marker!", "Beer Run");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Beer Run: Failed to reach first marker!\n");
  dispatcher.PumpMessages();
  EXPECT_EQ(prompts.Boxes().size(), 1u);
}

}  // namespace
}  // namespace orvo::app
