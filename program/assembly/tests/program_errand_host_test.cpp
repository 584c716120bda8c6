// The errand's message box: posted from the errand's thread, shown on the GUI thread with its
// caption; while the host is detached it goes to stderr and nothing reaches the GUI. Its beeps
// and sounds reach the sound output (ALSA's file plugin).

#include "program/assembly/program_errand_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/tests/scripted_prompts.h"
#include "platform/plain_loop_dispatcher.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

TEST(ProgramErrandHostTest, MessageBoxIsShownOnTheGuiThreadOnlyWhileAttached) {
  platform::PlainLoopDispatcher dispatcher;
  testing::ScriptedPrompts prompts;
  CProgramErrandHost host([] { return platform::MakeAlsaOutput("null"); });
  host.Attach(&dispatcher, &prompts);
  std::thread errand([&] {
    host.Beep(true);
    host.PlaySound("wav/thereugo1.wav", true);  // not there: nothing plays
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

// A waited-for sound has been played whole when PlaySound returns.
TEST(ProgramErrandHostTest, SoundsPlayAndAWaitedSoundHasEndedOnReturn) {
  platform::testing::TempDir dir;
  const std::string wave = dir.File("thereugo1.wav");
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=500:duration=0.5 -ar 22050 -ac 1 '" +
                         wave + "'").c_str()),
            0);
  const std::string out = dir.File("out.raw");
  CProgramErrandHost host([out] { return platform::MakeAlsaOutput("file:FILE=" + out + ",FORMAT=raw"); });
  std::thread errand([&] { host.PlaySound(wave, true); });
  errand.join();
  EXPECT_EQ(std::filesystem::file_size(out), 22050u);  // 0.5 s of 16-bit mono samples
}

}  // namespace
}  // namespace orvo::app
