#pragma once
// An action carried out by the main window: Begin posts a message to the GUI thread and the
// window's handler reports the outcome with Complete. A stopped action counts as done at once;
// a message already posted is not withdrawn, and its late Complete sets the result again.
// GUI thread only.

#include "behaviors/action.h"
#include "platform/gui_dispatcher.h"
#include "platform/message_kinds.h"

namespace orvo::behaviors {

class CWindowMessageAction : public CAction {
 public:
  CWindowMessageAction() = default;
  ~CWindowMessageAction() override;

  // Clears the result, marks the action started and pending, and posts `message` (both
  // parameters 0); what the post returned.
  bool Begin(platform::GuiDispatcher& window, platform::MessageKind message);
  // The window has carried the request out.
  void Complete(int result);

  bool IsDone() override { return !m_bPending; }
  void Stop() override { m_bPending = false; }

 private:
  bool m_bPending = false;
};

}  // namespace orvo::behaviors
