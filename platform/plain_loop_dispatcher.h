#pragma once
// The GUI dispatcher as a plain message queue: the thread that creates it is the GUI thread and
// handles the messages whenever it pumps the queue. Serves tests and programs without windows.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/gui_dispatcher.h"

namespace orvo::platform {

class PlainLoopDispatcher final : public GuiDispatcher {
 public:
  PlainLoopDispatcher();
  // Frees the queued messages unhandled. Every thread that posts or sends to this dispatcher
  // must have stopped before it goes.
  ~PlainLoopDispatcher() override;

  bool Post(GuiMessage message) override;
  std::optional<std::intptr_t> Send(GuiMessage message, std::stop_token stop = {}) override;
  bool IsGuiThread() const override;

  // Handles every queued message, and those queued meanwhile.
  std::size_t PumpMessages() override;
  // GUI thread: waits until a message is queued, Quit is called or `timeout` passes, then
  // pumps; the number handled.
  std::size_t WaitAndPump(std::chrono::milliseconds timeout);
  // GUI thread: handles messages as they come until Quit.
  void Run();
  // Any thread: makes Run (and a waiting WaitAndPump) return.
  void Quit();

  // Any thread: refuses further messages and frees the queued ones; waiting senders return.
  void Close();
  std::size_t Pending() const;

 private:
  // What a sender waits for; guarded by m_lock.
  struct Reply {
    bool started = false;
    bool done = false;
    bool withdrawn = false;
    std::intptr_t result = 0;
  };
  struct Queued {
    GuiMessage message;
    std::shared_ptr<Reply> reply;  // null for a posted message
  };

  // The next message that still wants handling; nullopt when the queue is empty.
  std::optional<Queued> TakeNext();
  void HandleOne(Queued& item);

  const std::thread::id m_guiThread;
  mutable std::mutex m_lock;
  std::condition_variable m_queued;
  std::condition_variable_any m_replied;
  std::deque<Queued> m_queue;
  bool m_closed = false;
  bool m_quit = false;
};

}  // namespace orvo::platform
