#pragma once
// The behaviour editor's two colour buttons on the main window, Sight colour (1012) and
// Move-toward colour (1013): a click opens the colour menu under the button; a colour chosen
// goes into the button, and the camera item waits for a snapshot frame in which the user clicks
// the colour (the camera pick of the object commands). A colour given to the move button makes
// the colour the move target. GUI thread only.

#include "app/colors/camera_color_pick.h"
#include "app/colors/color_button.h"
#include "app/colors/color_menu.h"
#include "app/dialog/control_host.h"

namespace orvo::behaviors {
class CBehaviorSet;
}

namespace orvo::app {

class BehaviorColorButtons {
 public:
  // `popup` shows the colour menu in the main window's coordinates (null: no menu, clicks do
  // nothing); `behaviors` may be null.
  BehaviorColorButtons(ControlHost& controls, ColorMenuPopup* popup, CameraColorPick& cameraPick,
                       behaviors::CBehaviorSet* behaviors);
  ~BehaviorColorButtons();
  BehaviorColorButtons(const BehaviorColorButtons&) = delete;
  BehaviorColorButtons& operator=(const BehaviorColorButtons&) = delete;

  // A click on button `id` (1012 or 1013): the colour chosen, kColorFromCamera when the camera
  // pick started, or the button's colour when the menu was dismissed.
  COLORREF PickBehaviorColor(int id);

  static bool IsColorButton(int id);

 private:
  CColorButton& Button(int id);
  void ColorGiven(CColorButton& button);

  ControlHost& m_controls;
  ColorMenuPopup* m_popup;
  CameraColorPick& m_cameraPick;
  behaviors::CBehaviorSet* m_behaviors;
  CColorButton m_sight;
  CColorButton m_move;
};

}  // namespace orvo::app
