#pragma once
// A push button that shows a colour swatch (the behaviour editor's sight and move-toward
// colours). The colour is a 0xRRGGBB value, or -1 for none, which shows an empty swatch.

#include <QAbstractButton>

#include "app/dialog/dialog_table.h"

namespace orvo::app::ui {

class ColorSwatchButton final : public QAbstractButton {
 public:
  // `swatch`: where the swatch lies inside the button.
  ColorSwatchButton(const Rect& swatch, QWidget* parent);

  void SetColor(int color);
  int Color() const { return m_color; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const Rect m_swatch;
  int m_color = -1;
};

}  // namespace orvo::app::ui
