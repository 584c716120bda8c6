#include "app/colors/camera_color_pick.h"

namespace orvo::app {

void CameraColorPick::Start(CColorButton& button) {
  m_waiting = &button;
  // A snapshot that is not taken must not leave the button waiting: the next object snapshot
  // would open the colour dialog instead of adding the object.
  if (!m_requestSnapshot || !m_requestSnapshot()) m_waiting = nullptr;
}

bool CameraColorPick::OnSnapshotTaken(const CDib24Bitmap& frame) {
  CColorButton* button = m_waiting;
  if (button == nullptr) return false;
  m_waiting = nullptr;
  const COLORREF color = m_chooseColor ? m_chooseColor(frame) : kColorNone;
  if (color != kColorNone) {
    button->SetColor(color);
    if (m_onChosen) m_onChosen(*button);
  }
  return true;
}

}  // namespace orvo::app
