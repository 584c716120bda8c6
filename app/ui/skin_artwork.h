#pragma once
// The main window's artwork, drawn at start-up from the layout table so that every picture
// button's face and every focus button's label lies exactly under its control: the 1024 x 744
// background (title strip, panels, camera view wells, the behaviour page with its rows and
// labels, the button faces), the eight tab-strip pictures (tab 0 to 7 raised), the two charge
// icons and the application icon. Fonts: "Arial" (Liberation Sans, metric-compatible).

#include <QIcon>
#include <QPixmap>

#include <array>

#include "app/dialog/dialog_table.h"

namespace orvo::app::ui {

struct SkinArtwork {
  QPixmap skin;                       // the whole client area
  std::array<QPixmap, 8> tabStrips;   // the tab strip rectangle with tab i raised
  QPixmap charging;                   // the charge icon rectangle, charging
  QPixmap notCharging;                // and not charging
  QIcon appIcon;
};

SkinArtwork DrawSkinArtwork(DialogTable layout);

// The font of the skin's texts: "Arial" at a pixel size.
QFont SkinFont(int pixelSize, bool bold);

}  // namespace orvo::app::ui
