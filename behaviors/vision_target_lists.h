#pragma once
// The camera threads' colour and motion target lists as the run engine fills them: reached by
// reference (the vision component owns them and their locks). A list is built aside and
// swapped in under its own lock, so the vision thread, which holds both locks for its
// detection pass, sees either the old list or the new one whole.

#include <functional>
#include <mutex>
#include <vector>

#include "behaviors/run_engine_seams.h"

namespace orvo::vision {
class MotionDetector;
}

namespace orvo::behaviors {

class CVisionTargetLists final : public RunEngineVision {
 public:
  struct Lists {
    std::mutex& colorLock;
    std::vector<app::ColorTarget>& colors;
    std::mutex& motionLock;
    std::vector<app::MotionTarget>& motions;
  };
  // `frameWidth`/`frameHeight` read the vision frame; `detector` may be null.
  CVisionTargetLists(Lists lists, std::function<int()> frameWidth, std::function<int()> frameHeight,
                     vision::MotionDetector* detector);

  int FrameWidth() const override { return m_frameWidth ? m_frameWidth() : 0; }
  int FrameHeight() const override { return m_frameHeight ? m_frameHeight() : 0; }
  void SetColorTargets(std::vector<app::ColorTarget> targets) override;
  void SetMotionTargets(std::vector<app::MotionTarget> targets) override;

 private:
  Lists m_lists;
  std::function<int()> m_frameWidth;
  std::function<int()> m_frameHeight;
  vision::MotionDetector* m_detector;
};

}  // namespace orvo::behaviors
