// Stopping the sound and speech action while it plays: into an output paced by a virtual clock,
// the worker ends within one period and the result is 0. Also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "behaviors/behavior.h"
#include "behaviors/sound/sound_action.h"
#include "behaviors/sound/tests/sound_test_support.h"
#include "behaviors/tests/behavior_test_support.h"

namespace orvo::behaviors {
namespace {

using testing::Quoted;
using testing::Shell;

class SoundStop : public ::testing::Test {
 protected:
  // Waits (in real time, briefly) until the paced output has taken `periods` periods, moving
  // the virtual clock one period at a time.
  void PlayPeriods(int periods) {
    while (m_periods.load() < periods) {
      const int before = m_periods.load();
      m_clock.AdvanceMs(platform::kMaxPeriodMs);
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (m_periods.load() == before && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_GT(m_periods.load(), before);
    }
  }

  std::unique_ptr<CSoundAction> MakeAction() {
    SoundActionEnvironment env;
    env.programFolder = m_dir.Path();
    env.output = [this]() -> std::unique_ptr<platform::PcmOutput> {
      return std::make_unique<testing::PacedOutput>(m_clock, m_periods);
    };
    return std::make_unique<CSoundAction>(std::move(env));
  }

  // Stops after a few periods: the worker has ended when Stop returns, without the clock
  // having moved on, and the output took no further period.
  void ExpectStopsWithinAPeriod(CSoundAction& action) {
    PlayPeriods(4);
    const std::uint64_t stoppedAt = m_clock.NowMs();
    const int periods = m_periods.load();
    action.Stop();
    EXPECT_TRUE(action.IsDone());
    EXPECT_EQ(m_clock.NowMs(), stoppedAt);
    EXPECT_LE(m_periods.load(), periods + 1);
    EXPECT_EQ(action.GetResult(), 0);
    m_log.Deliver();
    ASSERT_FALSE(m_log.Lines().empty());
    EXPECT_EQ(m_log.Lines().back(), "Unsuccessfully finished playing sound");
  }

  platform::testing::TempDir m_dir;
  platform::VirtualClock m_clock{1000};
  std::atomic<int> m_periods{0};  // taken by the output of the sound playing
  testing::LogCapture m_log;
};

TEST_F(SoundStop, StopDuringALongMp3EndsItWithinAPeriod) {
  ASSERT_TRUE(Shell("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=300:duration=120 -codec:a libmp3lame " +
                    Quoted(m_dir.File("long.mp3"))));
  auto action = MakeAction();
  CBehavior record;
  record.PlayFileName = "long.mp3";
  ASSERT_TRUE(action->PlayBehaviorSound(record));
  ExpectStopsWithinAPeriod(*action);
}

TEST_F(SoundStop, StopDuringSpeechEndsItWithinAPeriod) {
  auto action = MakeAction();
  CBehavior record;
  record.PlaySpeakPhrase =
      "This is a long sentence that the robot keeps on saying for many seconds, so that there is time to stop it "
      "while it speaks, and then some more words follow.";
  ASSERT_TRUE(action->PlayBehaviorSound(record));
  ExpectStopsWithinAPeriod(*action);
}

}  // namespace
}  // namespace orvo::behaviors
