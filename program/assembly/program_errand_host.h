#pragma once
// The program's side of the demonstration errand: its message box is posted to the GUI thread
// and shown there through the prompts service (the errand's thread never waits for it). Its
// beeps and sound files play through the sound output on players of its own, used only by the
// errand's thread (a relative file name is taken from the current folder, the program's).
//
// The host lives as long as the process-wide robot core (whose errand may call it until the
// process ends) and reaches the GUI only while attached: the main window's assembly attaches
// it and detaches it before the dispatcher goes. A message while detached goes to stderr.

#include <mutex>
#include <string>

#include "app/dialog/prompts.h"
#include "behaviors/sound/beep_player.h"
#include "behaviors/sound/sound_action.h"
#include "platform/gui_dispatcher.h"
#include "robot/errand_host.h"

namespace orvo::app {

class CProgramErrandHost final : public robot::ErrandHost {
 public:
  // `output`: the sound output (null: ALSA's playback device).
  explicit CProgramErrandHost(platform::PcmOutputFactory output = nullptr);
  ~CProgramErrandHost() override;
  CProgramErrandHost(const CProgramErrandHost&) = delete;
  CProgramErrandHost& operator=(const CProgramErrandHost&) = delete;

  // GUI thread: from now on messages go to `prompts` on `dispatcher`'s thread; null detaches.
  void Attach(platform::GuiDispatcher* dispatcher, Prompts* prompts);

  // --- robot::ErrandHost (the errand's thread) ---
  void Beep(bool warning) override { m_beeps.Beep(warning); }
  void PlaySound(const std::string& file, bool wait) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;

 private:
  std::mutex m_lock;
  platform::GuiDispatcher* m_dispatcher = nullptr;
  behaviors::CBeepPlayer m_beeps;
  behaviors::CSoundAction m_sounds;
};

}  // namespace orvo::app
