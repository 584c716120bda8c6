#pragma once
// What the demonstration errand needs of the program around it: beeps, sounds, a message box
// and its pauses. The program's host plays sounds through its sound layer and shows the message
// box on the GUI thread (never on the errand's thread); tests script them.

#include <string>

namespace orvo::robot {

class ErrandHost {
 public:
  virtual ~ErrandHost() = default;
  // A simple beep, or the warning beep.
  virtual void Beep(bool warning) = 0;
  // Plays a sound file; with `wait`, returns when it has finished.
  virtual void PlaySound(const std::string& file, bool wait) = 0;
  // A topmost message box without owner, shown on the GUI thread; returns at once.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

}  // namespace orvo::robot
