/*
 * Tracks one posted window request with a pending flag and a result, both set before the post so
 * that an early Complete is not overwritten.
 */
#include "behaviors/window_message_action.h"

namespace orvo::behaviors {

CWindowMessageAction::~CWindowMessageAction() { CWindowMessageAction::Stop(); }

bool CWindowMessageAction::Begin(platform::GuiDispatcher& window, platform::MessageKind message) {
  m_result.store(0);
  m_bStarted.store(true);
  m_bPending = true;
  return window.Post(platform::GuiMessage(message));
}

void CWindowMessageAction::Complete(int result) {
  m_bPending = false;
  m_result.store(result);
}

}  // namespace orvo::behaviors
