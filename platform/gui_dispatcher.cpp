#include "platform/gui_dispatcher.h"

namespace orvo::platform {

void GuiDispatcher::SetHandler(MessageKind kind, Handler handler) {
  std::lock_guard lock(m_handlersLock);
  if (handler) {
    m_handlers[kind] = std::make_shared<const Handler>(std::move(handler));
  } else {
    m_handlers.erase(kind);
  }
}

std::intptr_t GuiDispatcher::Dispatch(GuiMessage& message) const {
  std::shared_ptr<const Handler> handler;
  {
    std::lock_guard lock(m_handlersLock);
    const auto found = m_handlers.find(message.kind);
    if (found == m_handlers.end()) return 0;
    handler = found->second;
  }
  // Without the lock: a handler may set handlers, post or send.
  return (*handler)(message);
}

}  // namespace orvo::platform
