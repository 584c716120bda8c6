#include "app/assembly/behavior_color_buttons.h"

#include "app/main_window/control_ids.h"
#include "app/main_window/main_window_layout.h"
#include "behaviors/behavior_set.h"

namespace orvo::app {

BehaviorColorButtons::BehaviorColorButtons(ControlHost& controls, ColorMenuPopup* popup, CameraColorPick& cameraPick,
                                           behaviors::CBehaviorSet* behaviors)
    : m_controls(controls),
      m_popup(popup),
      m_cameraPick(cameraPick),
      m_behaviors(behaviors),
      m_sight(ids::kSightColor),
      m_move(ids::kMoveColor) {
  // The buttons' colours live in the controls, where the behaviour editor reads and writes them.
  for (CColorButton* button : {&m_sight, &m_move}) {
    const int id = button->Id();
    button->SetChangeHandler([this, id](COLORREF color) {
      m_controls.SetColor(id, static_cast<int>(color));
      m_controls.Redraw(id);
    });
  }
  m_cameraPick.SetColorChosenHandler([this](CColorButton& button) { ColorGiven(button); });
}

BehaviorColorButtons::~BehaviorColorButtons() {
  m_cameraPick.Cancel();
  m_cameraPick.SetColorChosenHandler(nullptr);
}

bool BehaviorColorButtons::IsColorButton(int id) { return id == ids::kSightColor || id == ids::kMoveColor; }

CColorButton& BehaviorColorButtons::Button(int id) { return id == ids::kSightColor ? m_sight : m_move; }

COLORREF BehaviorColorButtons::PickBehaviorColor(int id) {
  CColorButton& button = Button(id);
  const COLORREF current = static_cast<COLORREF>(m_controls.GetColor(id));
  if (m_popup == nullptr) return current;
  // The menu opens under the button, its left edge at the button's.
  const ControlSpec* spec = FindControl(MainWindowLayout(), id);
  const int x = spec != nullptr ? spec->rect.x + kColorMenuOffsetX : 0;
  const int y = spec != nullptr ? spec->rect.Bottom() : 0;
  const COLORREF chosen = CColorMenu::Track(*m_popup, x, y, current);
  if (chosen == kColorFromCamera) {
    m_cameraPick.Start(button);
    return chosen;
  }
  button.SetColor(chosen);
  if (chosen != kColorNone) ColorGiven(button);
  return chosen;
}

void BehaviorColorButtons::ColorGiven(CColorButton& button) {
  // The move target becomes the colour; the sight colour's targets are the run engine's.
  if (button.Id() == ids::kMoveColor && m_behaviors != nullptr) m_behaviors->SetMoveTargetToColor();
}

}  // namespace orvo::app
