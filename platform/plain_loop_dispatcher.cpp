/*
 * Carries messages from any thread through one mutex-guarded deque to the thread that built the
 * object. Post and Send append under m_lock and TakeNext removes under it, while HandleOne calls
 * Dispatch with the lock free, so a handler may itself post, send or quit. A sender shares a Reply
 * with its queue entry and sleeps on m_replied until HandleOne fills it, its stop token fires or
 * Close is called.
 */
#include "platform/plain_loop_dispatcher.h"

namespace orvo::platform {

PlainLoopDispatcher::PlainLoopDispatcher() : m_guiThread(std::this_thread::get_id()) {}

PlainLoopDispatcher::~PlainLoopDispatcher() { Close(); }

bool PlainLoopDispatcher::IsGuiThread() const {
  return std::this_thread::get_id() == m_guiThread;
}

bool PlainLoopDispatcher::Post(GuiMessage message) {
  {
    std::lock_guard lock(m_lock);
    if (m_closed) return false;
    m_queue.push_back(Queued{std::move(message), nullptr});
  }
  m_queued.notify_all();
  return true;
}

std::optional<std::intptr_t> PlainLoopDispatcher::Send(GuiMessage message, std::stop_token stop) {
  // Queueing here would wait for a pump that this same thread must do, so the handler runs at
  // once, ahead of queued messages and even after Close.
  if (IsGuiThread()) return Dispatch(message);

  auto reply = std::make_shared<Reply>();
  std::unique_lock lock(m_lock);
  if (m_closed) return std::nullopt;
  m_queue.push_back(Queued{std::move(message), reply});
  m_queued.notify_all();
  m_replied.wait(lock, stop, [&] { return reply->done || m_closed; });
  if (reply->done) return reply->result;
  // Stopped or closed: a message still queued is withdrawn; one being handled runs on alone.
  if (!reply->started) reply->withdrawn = true;
  return std::nullopt;
}

std::optional<PlainLoopDispatcher::Queued> PlainLoopDispatcher::TakeNext() {
  std::lock_guard lock(m_lock);
  while (!m_queue.empty()) {
    Queued item = std::move(m_queue.front());
    m_queue.pop_front();
    // A withdrawn entry stays in the queue until it is reached here, so Pending still counts it.
    if (item.reply && item.reply->withdrawn) continue;
    // Set under the lock that Send holds when it withdraws, so a message is either started or
    // withdrawn, not both.
    if (item.reply) item.reply->started = true;
    return item;
  }
  return std::nullopt;
}

void PlainLoopDispatcher::HandleOne(Queued& item) {
  const std::intptr_t result = Dispatch(item.message);
  if (!item.reply) return;
  {
    std::lock_guard lock(m_lock);
    item.reply->result = result;
    item.reply->done = true;
  }
  m_replied.notify_all();
}

std::size_t PlainLoopDispatcher::PumpMessages() {
  std::size_t handled = 0;
  while (std::optional<Queued> item = TakeNext()) {
    HandleOne(*item);
    ++handled;
  }
  return handled;
}

std::size_t PlainLoopDispatcher::WaitAndPump(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(m_lock);
    m_queued.wait_for(lock, timeout, [&] { return !m_queue.empty() || m_quit || m_closed; });
  }
  return PumpMessages();
}

void PlainLoopDispatcher::Run() {
  for (;;) {
    {
      std::unique_lock lock(m_lock);
      m_queued.wait(lock, [&] { return !m_queue.empty() || m_quit || m_closed; });
      // Quit wins over messages still queued, which stay for a later pump; clearing the flag lets
      // Run be called again.
      if (m_quit || m_closed) {
        m_quit = false;
        return;
      }
    }
    PumpMessages();
  }
}

void PlainLoopDispatcher::Quit() {
  {
    std::lock_guard lock(m_lock);
    m_quit = true;
  }
  m_queued.notify_all();
}

void PlainLoopDispatcher::Close() {
  std::deque<Queued> dropped;
  {
    std::lock_guard lock(m_lock);
    m_closed = true;
    dropped.swap(m_queue);
  }
  m_queued.notify_all();
  m_replied.notify_all();
  // The payloads are freed here, outside the lock.
}

std::size_t PlainLoopDispatcher::Pending() const {
  std::lock_guard lock(m_lock);
  return m_queue.size();
}

}  // namespace orvo::platform
