/*
 * Paints a checkable button in one of three looks, a lamp, a radio circle or a tick box, chosen by
 * the control kind it was made with. The checked state picks the lamp's colour or adds the mark,
 * and the enabled state picks the border and mark colours of the other two. Focus changes go to
 * the base class first and then to the handler, with the button's identifier and a code for gained
 * or lost.
 */
#include "app/ui/focus_button.h"

#include <QPainter>
#include <QPainterPath>

#include "app/main_window/main_dlg.h"
#include "app/ui/skin_palette.h"

namespace orvo::app::ui {

CFocusButton::CFocusButton(int id, ControlKind kind, QWidget* parent)
    : QAbstractButton(parent), m_id(id), m_kind(kind) {
  // Without this the button could not hold a checked state, and the marks below would not appear.
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
}

void CFocusButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half pixel puts the one pixel outline on pixel centres, so it stays sharp under
  // antialiasing: a button 13 wide gives a box from 0.5 to 12.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor border(isEnabled() ? palette::kFieldBorder : palette::kRule);
  const QColor mark(isEnabled() ? palette::kAccent : palette::kHintText);

  switch (m_kind) {
    case ControlKind::FocusToggle: {
      // A lamp: lit while the function is on (the button is shown checked when it is off).
      const QColor lamp(isChecked() ? palette::kLampOff : palette::kLampOn);
      // The bright centre is moved up and to the left, as if lit from there.
      QRadialGradient glow(box.center() - QPointF(1.5, 1.5), box.width());
      glow.setColorAt(0, lamp.lighter(150));
      glow.setColorAt(1, lamp.darker(115));
      painter.setPen(QPen(QColor(palette::kButtonBorder), 1));
      painter.setBrush(glow);
      painter.drawEllipse(box);
      break;
    }
    case ControlKind::FocusRadio: {
      painter.setPen(QPen(border, 1));
      painter.setBrush(QColor(palette::kFieldBack));
      painter.drawEllipse(box);
      if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark);
        // The last two arguments are radii, so in a box 12 wide the dot is about 5.3 across.
        painter.drawEllipse(box.center(), box.width() / 4.5, box.height() / 4.5);
      }
      break;
    }
    // FocusCheck comes here, as does any kind without a case of its own.
    default: {
      painter.setPen(QPen(border, 1));
      painter.setBrush(QColor(palette::kFieldBack));
      painter.drawRoundedRect(box, 2, 2);
      if (isChecked()) {
        QPainterPath tick;
        const qreal w = box.width(), h = box.height();
        // The three points are fractions of the box, so the tick grows with the button. In a box
        // of 12 it starts 2.64 from the left and 6.24 from the top.
        tick.moveTo(box.left() + w * 0.22, box.top() + h * 0.52);
        tick.lineTo(box.left() + w * 0.42, box.top() + h * 0.74);
        tick.lineTo(box.left() + w * 0.80, box.top() + h * 0.26);
        painter.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
      }
      break;
    }
  }
}

void CFocusButton::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  // The handler is optional; without one only the base class sees the change.
  if (m_onFocus) m_onFocus(m_id, kNmSetFocus);
}

void CFocusButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  if (m_onFocus) m_onFocus(m_id, kNmKillFocus);
}

}  // namespace orvo::app::ui
