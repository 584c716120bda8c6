#pragma once
// Progress windows for tests: they record what was shown and can run a step at every pump.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/recognition/progress_window.h"

namespace orvo::app::testing {

struct ProgressRecord {
  ProgressKind kind = ProgressKind::Training;
  std::vector<int> ranges;
  std::vector<int> positions;
  std::vector<std::string> texts;
  int pumps = 0;
  bool destroyed = false;
  bool cancel = false;  // the user's Cancel, as the window reports it
};

class RecordingProgressWindows final : public ProgressWindows {
 public:
  std::unique_ptr<ProgressWindow> Open(ProgressKind kind) override;

  std::vector<std::shared_ptr<ProgressRecord>> windows;
  std::function<void()> onPump;  // runs at every pump, as an event handled meanwhile would
};

class FakeVisionThread final : public VisionThreadControl {
 public:
  bool IsRunning() const override { return running; }
  void Stop() override {
    running = false;
    journal.push_back("stop");
  }
  void Start() override {
    running = true;
    journal.push_back("start");
    if (onStart) onStart();
  }
  bool running = false;
  std::vector<std::string> journal;
  std::function<void()> onStart;  // the thread's first moment, as it would recognise
};

}  // namespace orvo::app::testing
