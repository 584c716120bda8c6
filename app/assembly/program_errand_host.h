#pragma once
// The program's side of the demonstration errand: its message box is posted to the GUI thread
// and shown there through the prompts service (the errand's thread never waits for it). The
// beeps and sounds need the program's sound output, which does not exist yet: they are silent.
//
// The host lives as long as the process-wide robot core (whose errand may call it until the
// process ends) and reaches the GUI only while attached: the main window's assembly attaches
// it and detaches it before the dispatcher goes. A message while detached goes to stderr.

#include <mutex>
#include <string>

#include "app/dialog/prompts.h"
#include "platform/gui_dispatcher.h"
#include "robot/errand_host.h"

namespace orvo::app {

class CProgramErrandHost final : public robot::ErrandHost {
 public:
  CProgramErrandHost() = default;
  ~CProgramErrandHost() override;
  CProgramErrandHost(const CProgramErrandHost&) = delete;
  CProgramErrandHost& operator=(const CProgramErrandHost&) = delete;

  // GUI thread: from now on messages go to `prompts` on `dispatcher`'s thread; null detaches.
  void Attach(platform::GuiDispatcher* dispatcher, Prompts* prompts);

  // --- robot::ErrandHost (the errand's thread) ---
  void Beep(bool /*warning*/) override {}
  void PlaySound(const std::string& /*file*/, bool /*wait*/) override {}
  void ShowMessage(const std::string& text, const std::string& caption) override;

 private:
  std::mutex m_lock;
  platform::GuiDispatcher* m_dispatcher = nullptr;
};

}  // namespace orvo::app
