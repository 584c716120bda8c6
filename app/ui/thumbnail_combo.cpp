/*
 * Paints a placeholder by hand while the combo box has no items, and leaves all painting to
 * QComboBox as soon as it has one.
 */
#include "app/ui/thumbnail_combo.h"

#include <QPainter>

#include "app/ui/focus_frame.h"
#include "app/ui/skin_palette.h"

namespace orvo::app::ui {

void ThumbnailCombo::paintEvent(QPaintEvent* event) {
  if (count() > 0) {
    QComboBox::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Moving each edge in by half a pixel centres a one-pixel line on the pixels, which keeps it
  // sharp under antialiasing: edges 0 and 100 become 0.5 and 99.5.
  const QRectF well = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QColor(palette::kFieldBorder));
  painter.setBrush(QColor(palette::kFieldBack));
  painter.drawRoundedRect(well, 3, 3);
  // A framed picture outline and the caption.
  const QRectF picture(well.center().x() - 18, well.top() + 18, 36, 28);
  QPen outline(QColor(palette::kRule), 1.5, Qt::DashLine);
  painter.setPen(outline);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(picture, 3, 3);
  painter.drawEllipse(picture.center(), 6, 6);
  QFont font("Arial");
  font.setPixelSize(10);
  painter.setFont(font);
  painter.setPen(QColor(isEnabled() ? palette::kHintText : palette::kRule));
  // The caption begins 18 + 28 + 6 = 52 pixels below the top of the well, just under the picture
  // outline.
  painter.drawText(QRectF(well.left(), picture.bottom() + 6, well.width(), 30),
                   Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("No objects trained"));
  if (hasFocus()) DrawFocusFrame(painter, rect().adjusted(2, 2, -2, -2));
}

}  // namespace orvo::app::ui
