/*
 * Draws a picture button from its own copy of the skin and turns a left-button hold into paired
 * down and up calls. The widget's painting and the offscreen image share one drawing routine, so
 * they look alike. Mouse release, loss of focus and hiding all lead to one guarded step, which
 * reports the end of a hold once.
 */
#include "app/ui/skin_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/main_window/skin_geometry.h"
#include "app/ui/focus_frame.h"

namespace orvo::app::ui {

CSkinButton::CSkinButton(int id, QWidget* parent) : QAbstractButton(parent), m_id(id) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt then skips erasing the background, so the face has to cover the whole widget; Init gives
  // both the same size.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSkinButton::Init(const Rect& rect, const QPixmap& skin) {
  setGeometry(rect.x, rect.y, rect.width, rect.height);
  m_face = skin.copy(rect.x, rect.y, rect.width, rect.height);
}

void CSkinButton::SetMouseHandlers(std::function<void(int)> down, std::function<void(int)> up) {
  m_down = std::move(down);
  m_up = std::move(up);
}

void CSkinButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter, isEnabled(), hasFocus());
}

QImage CSkinButton::Render(bool enabled, bool focused) const {
  QImage image(m_face.size(), QImage::Format_RGB32);
  QPainter painter(&image);
  Paint(painter, enabled, focused);
  return image;
}

void CSkinButton::Paint(QPainter& painter, bool enabled, bool focused) const {
  painter.drawPixmap(0, 0, m_face);
  const QRect area(QPoint(0, 0), m_face.size());
  if (!enabled) {
    painter.fillRect(area, QBrush(QColor::fromRgb(kDisabledHatchColor), Qt::FDiagPattern));
  }
  // The frame comes last, or the hatch of a disabled button would cut through its dots.
  if (focused) DrawFocusFrame(painter, area);
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !m_bMouseDown) {
    m_bMouseDown = true;
    if (m_down) m_down(m_id);
  }
  QAbstractButton::mousePressEvent(event);
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Release();
  QAbstractButton::mouseReleaseEvent(event);
}

// The mouse is lost when the button loses the focus or disappears while held.
void CSkinButton::focusOutEvent(QFocusEvent* event) {
  Release();
  QAbstractButton::focusOutEvent(event);
}

void CSkinButton::hideEvent(QHideEvent* event) {
  Release();
  QAbstractButton::hideEvent(event);
}

void CSkinButton::Release() {
  if (!m_bMouseDown) return;
  // Cleared before the call, so an up handler that hides the button or moves the focus cannot
  // cause a second report.
  m_bMouseDown = false;
  if (m_up) m_up(m_id);
}

}  // namespace orvo::app::ui
