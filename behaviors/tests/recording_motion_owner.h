#pragma once
// The main window's side of the motion action as a recorder: the motion statuses posted and
// the text-interface events queued, from any thread.

#include <mutex>
#include <string>
#include <vector>

#include "behaviors/motion_action.h"

namespace orvo::behaviors::testing {

class RecordingMotionOwner final : public MotionActionOwner {
 public:
  void PostMotionStatus(int status) override {
    std::lock_guard lock(m_lock);
    m_statuses.push_back(status);
  }
  void PostAPIEvent(const std::string& line) override {
    std::lock_guard lock(m_lock);
    m_events.push_back(line);
  }
  std::vector<int> Statuses() const {
    std::lock_guard lock(m_lock);
    return m_statuses;
  }
  std::vector<std::string> Events() const {
    std::lock_guard lock(m_lock);
    return m_events;
  }
  void Clear() {
    std::lock_guard lock(m_lock);
    m_statuses.clear();
    m_events.clear();
  }

 private:
  mutable std::mutex m_lock;
  std::vector<int> m_statuses;
  std::vector<std::string> m_events;
};

}  // namespace orvo::behaviors::testing
