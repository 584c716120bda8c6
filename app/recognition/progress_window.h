#pragma once
// The small modeless windows that show the progress of training and of loading the model file,
// and the seam to the vision camera thread, which training stops while it uses the engine.
// The window toolkit implements the windows; the logic never includes a widget header.

#include <memory>
#include <string_view>

namespace orvo::app {

inline constexpr const char* kTrainingText = "Training, please wait...";
inline constexpr const char* kLoadingModelText = "Loading model file, please wait...";
inline constexpr const char* kSavingModelText = "Saving model file...";

class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;  // the window is destroyed with the object
  virtual void SetRange(int total) = 0;  // the bar runs from 0 to total
  virtual void SetPosition(int done) = 0;
  virtual void SetText(std::string_view text) = 0;
  // Lets the GUI thread handle its pending events (painting, timers, queued messages), with
  // keyboard and mouse input dropped, so the window stays responsive during a long step.
  virtual void Pump() = 0;
  // The user asked to stop (the window's Cancel button or its close box); seen after a Pump.
  virtual bool CancelRequested() const { return false; }
};

enum class ProgressKind { Training, LoadingModel };

class ProgressWindows {
 public:
  virtual ~ProgressWindows() = default;
  // Shows the window with its text (kTrainingText or kLoadingModelText).
  virtual std::unique_ptr<ProgressWindow> Open(ProgressKind kind) = 0;
};

// The vision camera thread, as training and feature queries see it.
class VisionThreadControl {
 public:
  virtual ~VisionThreadControl() = default;
  virtual bool IsRunning() const = 0;
  virtual void Stop() = 0;
  virtual void Start() = 0;
};

}  // namespace orvo::app
