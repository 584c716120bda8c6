#pragma once
// Picking a colour from the camera for a colour button: the button waits while a snapshot is
// taken; the frame is shown in the Choose Color dialog and the colour clicked goes to the
// button. The button stops waiting in every case: when the snapshot is not taken (no camera,
// behaviours running), when the dialog is cancelled, and when the colour has been given.
// GUI thread only.

#include <functional>

#include "app/colors/color_button.h"
#include "app/images/dib24_bitmap.h"

namespace orvo::app {

class CameraColorPick {
 public:
  // `requestSnapshot`: asks for the next frame (the main window's snapshot command); false when
  // none will come (the user has been told why). `chooseColor`: the Choose Color dialog on a
  // frame; kColorNone when cancelled.
  CameraColorPick(std::function<bool()> requestSnapshot, std::function<COLORREF(const CDib24Bitmap&)> chooseColor)
      : m_requestSnapshot(std::move(requestSnapshot)), m_chooseColor(std::move(chooseColor)) {}

  // What follows a colour given to a button (the behaviour editor's colour handling).
  void SetColorChosenHandler(std::function<void(CColorButton&)> handler) { m_onChosen = std::move(handler); }

  // The button waits for a colour from the camera.
  void Start(CColorButton& button);
  CColorButton* WaitingButton() const { return m_waiting; }
  // A snapshot arrived with no remote request pending: false when no button is waiting (the
  // frame is someone else's), else the pick is made and true.
  bool OnSnapshotTaken(const CDib24Bitmap& frame);
  // The snapshot will not come (for example the robot could not take it).
  void Cancel() { m_waiting = nullptr; }

 private:
  std::function<bool()> m_requestSnapshot;
  std::function<COLORREF(const CDib24Bitmap&)> m_chooseColor;
  std::function<void(CColorButton&)> m_onChosen;
  CColorButton* m_waiting = nullptr;
};

}  // namespace orvo::app
