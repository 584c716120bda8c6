/*
 * Paints a push button that holds a colour swatch, a drop-down mark and, while it has the focus, a
 * focus frame. SetColor stores the value and asks for a repaint, and paintEvent reads it back
 * along with the enabled state. Disabling the button changes the border, mark and empty swatch but
 * not a set colour.
 */
#include "app/ui/color_swatch_button.h"

#include <QPainter>

#include "app/ui/focus_frame.h"
#include "app/ui/skin_palette.h"

namespace orvo::app::ui {

ColorSwatchButton::ColorSwatchButton(const Rect& swatch, QWidget* parent)
    : QAbstractButton(parent), m_swatch(swatch) {
  setFocusPolicy(Qt::StrongFocus);
}

void ColorSwatchButton::SetColor(int color) {
  m_color = color;
  update();
}

void ColorSwatchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // One pixel less each way, since the outline is drawn on the right and bottom edges of this
  // rectangle.
  const QRect face = rect().adjusted(0, 0, -1, -1);
  QLinearGradient shade(0, 0, 0, height());
  shade.setColorAt(0, QColor(palette::kButtonTop));
  shade.setColorAt(1, QColor(palette::kButtonBottom));
  painter.setPen(QColor(isEnabled() ? palette::kButtonBorder : palette::kRule));
  painter.setBrush(shade);
  painter.drawRoundedRect(face, 2, 2);

  const QRect swatch(m_swatch.x, m_swatch.y, m_swatch.width, m_swatch.height);
  painter.setPen(QColor(palette::kFieldBorder));
  // Any negative value counts as no colour and gets a hatched swatch.
  if (m_color < 0) {
    painter.setBrush(QBrush(QColor(isEnabled() ? palette::kRule : palette::kPanel), Qt::BDiagPattern));
  } else {
    // fromRgb ignores the alpha byte, so a 0xRRGGBB value with a zero top byte still paints
    // opaque.
    painter.setBrush(QColor::fromRgb(static_cast<QRgb>(m_color)));
  }
  painter.drawRect(swatch.adjusted(0, 0, -1, -1));
  // The drop-down mark to the right of the swatch.
  const int x = swatch.right() + (width() - swatch.right()) / 2;
  const int y = height() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(isEnabled() ? palette::kGlyph : palette::kHintText));
  // The tip lies four pixels below the flat upper edge, so the triangle points down.
  painter.drawPolygon(QPolygon({QPoint(x - 3, y - 1), QPoint(x + 4, y - 1), QPoint(x, y + 3)}));
  if (hasFocus()) DrawFocusFrame(painter, rect().adjusted(2, 2, -2, -2));
}

}  // namespace orvo::app::ui
