/*
 * Replaces the run engine's targets by swapping vectors, so each lock is held only for the
 * exchange; the old elements leave in the by-value parameter and are destroyed after the lock is
 * released.
 */
#include "behaviors/vision_target_lists.h"

#include "vision/motion_detector.h"

namespace orvo::behaviors {

CVisionTargetLists::CVisionTargetLists(Lists lists, std::function<int()> frameWidth,
                                       std::function<int()> frameHeight, vision::MotionDetector* detector)
    : m_lists(lists), m_frameWidth(std::move(frameWidth)), m_frameHeight(std::move(frameHeight)),
      m_detector(detector) {}

void CVisionTargetLists::SetColorTargets(std::vector<app::ColorTarget> targets) {
  std::lock_guard lock(m_lists.colorLock);
  m_lists.colors.swap(targets);
}

void CVisionTargetLists::SetMotionTargets(std::vector<app::MotionTarget> targets) {
  {
    std::lock_guard lock(m_lists.motionLock);
    m_lists.motions.swap(targets);
  }
  // Runs once motionLock is released; with no detector the list is still replaced.
  if (m_detector != nullptr) m_detector->ResetFrameCount();
}

}  // namespace orvo::behaviors
