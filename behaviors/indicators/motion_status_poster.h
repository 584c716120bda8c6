#pragma once
// The main window's side of the motion action: a manual drive's failure goes to the GUI thread
// as WM_MOTION_STATUS (handled by the indicators), a motion's event line to the text
// interface's event queue once that is attached. Any thread.

#include <functional>
#include <mutex>
#include <string>

#include "behaviors/motion_action.h"
#include "platform/gui_dispatcher.h"

namespace orvo::app {

class MotionStatusPoster final : public behaviors::MotionActionOwner {
 public:
  using EventSink = std::function<void(const std::string& line)>;

  explicit MotionStatusPoster(platform::GuiDispatcher& dispatcher) : m_dispatcher(dispatcher) {}

  void PostMotionStatus(int status) override {
    m_dispatcher.Post(platform::GuiMessage(platform::MessageKind::WM_MOTION_STATUS, status));
  }
  void PostAPIEvent(const std::string& line) override {
    std::lock_guard lock(m_lock);
    if (m_events) m_events(line);
  }
  // The text interface's event queue (it queues only while a client is logged in); empty
  // detaches.
  void SetEventSink(EventSink sink) {
    std::lock_guard lock(m_lock);
    m_events = std::move(sink);
  }

 private:
  platform::GuiDispatcher& m_dispatcher;
  std::mutex m_lock;
  EventSink m_events;
};

}  // namespace orvo::app
