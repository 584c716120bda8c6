// The action framework: a threaded action that waits on its stop event, and a window-message
// action completed by a message handler. Also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "behaviors/thread_action.h"
#include "behaviors/window_message_action.h"
#include "platform/event.h"
#include "platform/plain_loop_dispatcher.h"

namespace orvo::behaviors {
namespace {

using namespace std::chrono_literals;

// Counts its runs; each run waits until it is stopped or released, then returns its number
// (or -1 when it was stopped). The wait has no time limit: only the events end it.
class WaitingAction final : public CThreadAction {
 public:
  ~WaitingAction() override { CThreadAction::Stop(); }

  // Lets the current run end by itself.
  void Release() { m_release.Set(); }
  void WaitUntilRunning() { m_running.Wait(); }
  int Runs() const { return m_runs.load(); }
  int Stopped() const { return m_stopped.load(); }
  void ClearResult() { m_result.store(0); }

 protected:
  int Execute() override {
    const int run = m_runs.fetch_add(1) + 1;
    m_running.Set();
    while (true) {
      if (m_stopEvent.WaitFor(1ms)) {
        m_stopped.fetch_add(1);
        return -1;
      }
      if (m_release.IsSet()) {
        m_release.Reset();
        return run;
      }
    }
  }

 private:
  platform::Event m_release{platform::Event::Mode::Manual};
  platform::Event m_running{platform::Event::Mode::Auto};
  std::atomic<int> m_runs{0};
  std::atomic<int> m_stopped{0};
};

bool WaitDone(CAction& action) {
  for (int i = 0; i < 5000 && !action.IsDone(); ++i) std::this_thread::sleep_for(1ms);
  return action.IsDone();
}

TEST(ThreadAction, EdgeCases) {
  enum Step { kNeverStarted, kRestartWhileRunning, kStopThenStart, kEndsByItself };
  for (Step step : {kNeverStarted, kRestartWhileRunning, kStopThenStart, kEndsByItself}) {
    SCOPED_TRACE(step);
    WaitingAction action;
    switch (step) {
      case kNeverStarted:
        action.Stop();  // returns at once
        EXPECT_TRUE(action.IsDone());
        EXPECT_FALSE(action.WasStarted());
        EXPECT_EQ(action.GetResult(), 0);
        break;
      case kRestartWhileRunning:
        action.Start();
        action.WaitUntilRunning();
        EXPECT_FALSE(action.IsDone());
        action.Start();  // signals, joins and replaces the first run
        action.WaitUntilRunning();
        EXPECT_EQ(action.Stopped(), 1);
        EXPECT_EQ(action.GetResult(), -1);
        EXPECT_EQ(action.Runs(), 2);
        action.Release();
        ASSERT_TRUE(WaitDone(action));
        EXPECT_EQ(action.GetResult(), 2);
        break;
      case kStopThenStart:
        action.Start();
        action.WaitUntilRunning();
        action.Stop();
        EXPECT_TRUE(action.IsDone());
        EXPECT_EQ(action.GetResult(), -1);
        // The stop event was reset: the next run waits again instead of ending at once.
        action.ClearResult();
        action.Start();
        action.WaitUntilRunning();
        EXPECT_FALSE(action.IsDone());
        action.Release();
        ASSERT_TRUE(WaitDone(action));
        EXPECT_EQ(action.GetResult(), 2);
        EXPECT_EQ(action.Stopped(), 1);
        break;
      case kEndsByItself:
        action.Start();
        EXPECT_TRUE(action.WasStarted());
        action.Release();
        ASSERT_TRUE(WaitDone(action));
        // The result is final once IsDone is true; the ended thread is still held.
        EXPECT_EQ(action.GetResult(), 1);
        EXPECT_TRUE(action.HasThread());
        action.ClearStarted();
        EXPECT_FALSE(action.WasStarted());
        action.Stop();
        EXPECT_FALSE(action.HasThread());
        EXPECT_EQ(action.GetResult(), 1);
        break;
    }
  }
}

TEST(ThreadAction, DestroyedWhileRunning) {
  auto action = std::make_unique<WaitingAction>();
  action->Start();
  action->WaitUntilRunning();
  action.reset();  // stops and joins
  SUCCEED();
}

TEST(WindowMessageAction, StoppedActionIsDoneAndLateCompletionSetsTheResult) {
  platform::PlainLoopDispatcher window;
  CWindowMessageAction action;
  int handled = 0;
  window.SetHandler(platform::MessageKind::WM_TAKE_PHOTO, [&](platform::GuiMessage& message) {
    EXPECT_EQ(message.wParam, 0);
    EXPECT_EQ(message.lParam, 0);
    ++handled;
    action.Complete(7);
    return std::intptr_t{0};
  });
  action.Complete(3);
  ASSERT_TRUE(action.Begin(window, platform::MessageKind::WM_TAKE_PHOTO));
  EXPECT_TRUE(action.WasStarted());
  EXPECT_EQ(action.GetResult(), 0);
  EXPECT_FALSE(action.IsDone());
  action.Stop();
  EXPECT_TRUE(action.IsDone());
  EXPECT_EQ(window.PumpMessages(), 1u);
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(action.IsDone());
  EXPECT_EQ(action.GetResult(), 7);
}

TEST(WindowMessageAction, BeginOnAClosedWindowReportsTheFailedPost) {
  platform::PlainLoopDispatcher window;
  window.Close();
  CWindowMessageAction action;
  EXPECT_FALSE(action.Begin(window, platform::MessageKind::WM_TAKE_PHOTO));
}

}  // namespace
}  // namespace orvo::behaviors
