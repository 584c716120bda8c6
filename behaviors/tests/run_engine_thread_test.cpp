// The run engine rebuilds the camera threads' target lists on the GUI thread while a vision
// thread reads them as its detection pass does (both locks, colour first). Run under
// ThreadSanitizer: no race, and every list the reader sees is whole.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "behaviors/tests/behavior_set_fixture.h"
#include "behaviors/tests/run_engine_fixture.h"
#include "behaviors/vision_target_lists.h"
#include "vision/motion_detector.h"

namespace orvo::behaviors::testing {
namespace {

class RunEngineThreadTest : public BehaviorSetTest {
 protected:
  RunEngineThreadTest()
      : lists({colorLock, colors, motionLock, motions}, [] { return kTestFrameWidth; },
              [] { return kTestFrameHeight; }, &detector),
        engine(RunEngineEnvironment{.behaviors = set,
                                    .prompts = prompts,
                                    .clock = clock,
                                    .vision = lists,
                                    .library = &library,
                                    .distance = nullptr,
                                    .libraryChanging = nullptr,
                                    .recognitionOn = nullptr,
                                    .setRecognitionRequired = nullptr},
               nullptr, nullptr, nullptr) {
    set.AttachRunEngine(&engine);
  }

  LogCapture log;
  platform::VirtualClock clock;
  vision::MotionDetector detector;
  std::mutex colorLock;
  std::vector<app::ColorTarget> colors;
  std::mutex motionLock;
  std::vector<app::MotionTarget> motions;
  CVisionTargetLists lists;
  CRunEngine engine;
};

TEST_F(RunEngineThreadTest, TheVisionThreadSeesWholeListsWhileTheyAreRebuilt) {
  // Colour behaviours in the even slots 10..28, motion behaviours in 11..29: a whole colour
  // list holds 10 targets when stopped or running, a whole motion list 0 or 10.
  for (int slot = 10; slot < 30; ++slot) {
    CBehavior& record = set.Behavior(slot);
    record.ConditionSight = 1;
    record.SightType = slot % 2 == 0 ? SIGHT_COLOR : SIGHT_MOTION;
    record.SightColor = 0x10 * slot;
    record.ActionRun = 1;
    record.RunFileName = "program";
  }
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> passes{0};
  std::thread vision([&] {
    while (!done.load()) {
      std::scoped_lock targets(colorLock, motionLock);
      if (colors.size() != 0 && colors.size() != 10) ++torn;
      if (motions.size() != 0 && motions.size() != 10) ++torn;
      for (const app::ColorTarget& target : colors) {
        if (target.minPixels != kTestFrameWidth * kTestFrameHeight / 10) ++torn;
      }
      ++passes;
    }
  });
  for (int round = 0; round < 200; ++round) {
    engine.OnRun();
    engine.UpdateColorTargets(nullptr);
    engine.StopBehaviors();
  }
  while (passes.load() < 10) std::this_thread::yield();
  done.store(true);
  vision.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(colors.size(), 10u);
  EXPECT_TRUE(motions.empty());
}

}  // namespace
}  // namespace orvo::behaviors::testing
