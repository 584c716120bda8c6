#pragma once
// The GUI dispatcher over Qt's event loop: a posted message becomes an event queued for an
// object of the GUI thread; a sent message waits for its handler's result, or until the
// sender's stop flag is raised (a message not yet handled is then withdrawn) or the
// dispatcher closes. PumpMessages lets Qt deliver everything queued except keyboard and mouse
// input for the windows already open, which it drops, for waits on the GUI thread; a modal
// dialog opened during the pump (by a message it handles) gets its input.
//
// Create it on the GUI thread (the QApplication's) and destroy it there after the threads that
// post or send to it have stopped; messages still queued are then freed unhandled.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/gui_dispatcher.h"

class QObject;

namespace orvo::app::ui {

class QtGuiDispatcher final : public platform::GuiDispatcher {
 public:
  QtGuiDispatcher();
  ~QtGuiDispatcher() override;

  bool Post(platform::GuiMessage message) override;
  std::optional<std::intptr_t> Send(platform::GuiMessage message, std::stop_token stop = {}) override;
  bool IsGuiThread() const override;
  std::size_t PumpMessages() override;

  // Refuses further messages; waiting senders return. Any thread.
  void Close();

  // The messages handled so far (the GUI thread's count).
  std::size_t Handled() const { return m_handled; }

  struct Shared;   // the state the queued events share with their senders
  class Receiver;  // the GUI-thread object the events are queued for
  class Event;

 private:
  std::shared_ptr<Shared> m_shared;
  std::unique_ptr<Receiver> m_receiver;
  std::size_t m_handled = 0;
};

}  // namespace orvo::app::ui
