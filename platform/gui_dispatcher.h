#pragma once
// How other threads hand work to the GUI thread, which owns the application's state: a message
// of a known kind with owned payloads, either posted (queued; the poster goes on at once) or
// sent (the sender waits until the GUI thread has handled it, unless its stop flag is raised).
// The GUI side registers one handler per kind; a message of a kind without a handler is
// dropped (a sent one answers 0).
//
// Implementations: PlainLoopDispatcher (a queue that the GUI thread pumps; tests and programs
// without windows) and the windowing toolkit's own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/message_kinds.h"

namespace orvo::platform {

// Base of the object payloads a message can own (a frame, a received packet ...).
class MessagePayload {
 public:
  virtual ~MessagePayload() = default;
};

struct GuiMessage {
  explicit GuiMessage(MessageKind messageKind, std::intptr_t w = 0, std::intptr_t l = 0)
      : kind(messageKind), wParam(w), lParam(l) {}
  GuiMessage(MessageKind messageKind, std::string messageText)
      : kind(messageKind), text(std::move(messageText)) {}

  // The payload as `T`, or null when it holds none or another type.
  template <class T>
  T* PayloadAs() const {
    return dynamic_cast<T*>(payload.get());
  }

  MessageKind kind;
  std::intptr_t wParam = 0;
  std::intptr_t lParam = 0;
  std::string text;                         // a text payload (a log line, a command line)
  std::unique_ptr<MessagePayload> payload;  // an object payload, freed with the message
};

class GuiDispatcher {
 public:
  // Runs on the GUI thread; its result is what Send returns.
  using Handler = std::function<std::intptr_t(GuiMessage&)>;

  GuiDispatcher() = default;
  GuiDispatcher(const GuiDispatcher&) = delete;
  GuiDispatcher& operator=(const GuiDispatcher&) = delete;
  virtual ~GuiDispatcher() = default;

  // Queues the message for the GUI thread and returns at once; false (the message dropped)
  // when the dispatcher no longer takes messages. Any thread.
  virtual bool Post(GuiMessage message) = 0;

  // Hands the message to the GUI thread and waits until its handler has returned; the
  // handler's result. Called on the GUI thread, the handler runs at once. nullopt when `stop`
  // is requested first (a message not yet handled is then withdrawn; one being handled
  // finishes without the sender) or the dispatcher closes. Any thread.
  virtual std::optional<std::intptr_t> Send(GuiMessage message, std::stop_token stop = {}) = 0;

  // True on the thread that handles the messages.
  virtual bool IsGuiThread() const = 0;

  // GUI thread: handles the messages queued now, for waits on the GUI thread that must not
  // block the threads sending to it; the number handled. A windowing toolkit's implementation
  // dispatches its other events too but discards keyboard and mouse input meanwhile.
  virtual std::size_t PumpMessages() = 0;

  // Sets (or, with an empty handler, removes) the handler of one kind. Any thread.
  void SetHandler(MessageKind kind, Handler handler);

 protected:
  // Runs the kind's handler on the calling (GUI) thread; 0 when the kind has none.
  std::intptr_t Dispatch(GuiMessage& message) const;

 private:
  mutable std::mutex m_handlersLock;
  std::map<MessageKind, std::shared_ptr<const Handler>> m_handlers;
};

}  // namespace orvo::platform
