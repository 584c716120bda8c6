/*
 * Shows colour items in a popup grid and returns the command of the one clicked. The constructor
 * lays out one rectangle per item, and painting and hit testing use the same index for both lists.
 * Exec runs a local event loop: a mouse release or Escape closes the popup, the hide event ends
 * the loop, and Exec returns what was chosen. BindColorButton links a button's colour to a swatch
 * button that displays it.
 */
#include "app/ui/color_menu_popup.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "app/ui/color_swatch_button.h"

namespace orvo::app::ui {

ColorMenuWidget::ColorMenuWidget(std::vector<ColorMenuItem> items, QWidget* parent)
    : QWidget(parent, Qt::Popup), m_items(std::move(items)) {
  setObjectName(QStringLiteral("ColorMenu"));
  // Modal like a dialog, so that whatever ends the program's open dialogs (a signal) ends the
  // menu too.
  setWindowModality(Qt::ApplicationModal);
  // Without tracking, moves arrive only while a mouse button is held, and the item under the mouse
  // would not be framed.
  setMouseTracking(true);
  int column = 0;
  int row = 0;
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    // A newColumn mark on the very first item is ignored, as it would leave an empty column at the
    // left.
    if (m_items[i].newColumn && i > 0) {
      ++column;
      row = 0;
    }
    m_rects.emplace_back(column * kColorMenuItemWidth, row * kColorMenuItemHeight, kColorMenuItemWidth,
                         kColorMenuItemHeight);
    ++row;
  }
  QRect all;
  // Uniting with the null rectangle gives the other one, so the popup ends up just large enough
  // for the longest column.
  for (const QRect& r : m_rects) all = all.united(r);
  setFixedSize(all.size());
}

// An index past the end gives a null rectangle.
QRect ColorMenuWidget::ItemRect(std::size_t index) const { return index < m_rects.size() ? m_rects[index] : QRect(); }

// The -1 for no item is also the value of m_hot for none, so the result can go straight to SetHot.
int ColorMenuWidget::ItemAt(const QPoint& point) const {
  for (std::size_t i = 0; i < m_rects.size(); ++i) {
    if (m_rects[i].contains(point)) return static_cast<int>(i);
  }
  return -1;
}

void ColorMenuWidget::SetHot(int index) {
  // Mouse moves within one item end here and cause no repaint.
  if (index == m_hot) return;
  m_hot = index;
  update();
}

void ColorMenuWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    // A 19 x 18 cell at (0, 0) gives an inner area of 17 x 16 at (1, 1).
    const QRect inner = m_rects[i].adjusted(1, 1, -1, -1);
    const QColor frame = static_cast<int>(i) == m_hot ? Qt::black : Qt::white;
    const ColorMenuItem& item = m_items[i];
    if (item.data == kColorFromCamera) {
      // A small camera: body, lens and viewfinder.
      painter.fillRect(inner, Qt::white);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(60, 60, 60));
      painter.drawRect(inner.left() + 2, inner.top() + 5, inner.width() - 4, inner.height() - 8);
      painter.drawRect(inner.left() + 5, inner.top() + 3, 5, 2);
      painter.setBrush(QColor(150, 200, 255));
      painter.drawEllipse(inner.center() + QPoint(0, 1), 3, 3);
      painter.setBrush(Qt::NoBrush);
    } else {
      painter.fillRect(inner, QColor(ColorRed(item.data), ColorGreen(item.data), ColorBlue(item.data)));
    }
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a one pixel pen reaches one pixel past the rectangle's width and
    // height, so it is shrunk to stay on the inner area.
    painter.drawRect(inner.adjusted(0, 0, -1, -1));
  }
}

void ColorMenuWidget::mouseMoveEvent(QMouseEvent* event) { SetHot(ItemAt(event->position().toPoint())); }

void ColorMenuWidget::mouseReleaseEvent(QMouseEvent* event) {
  // A release that hits no item leaves m_chosen empty but still closes the popup.
  const int index = rect().contains(event->position().toPoint()) ? ItemAt(event->position().toPoint()) : -1;
  if (index >= 0) m_chosen = m_items[static_cast<std::size_t>(index)].command;
  close();
}

void ColorMenuWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) close();
}

void ColorMenuWidget::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Closing by whatever route hides the widget, so this one place is enough to end the wait.
  // Outside Exec there is no loop to quit.
  if (m_loop != nullptr) m_loop->quit();
}

std::optional<int> ColorMenuWidget::Exec(const QPoint& at) {
  QEventLoop loop;
  // Set before the popup is shown, so that a hide at any moment after that finds the loop.
  m_loop = &loop;
  move(at);
  show();
  loop.exec();
  // The loop lives on this stack frame, so a later hide must not reach it.
  m_loop = nullptr;
  return m_chosen;
}

std::optional<int> QtColorMenuPopup::Track(const std::vector<ColorMenuItem>& items, int x, int y) {
  ColorMenuWidget menu(items);
  // Without an owner the point is taken as screen coordinates already.
  const QPoint at = m_owner != nullptr ? m_owner->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
  return menu.Exec(at);
}

void BindColorButton(CColorButton& button, ColorSwatchButton* view) {
  // The handler stays with the button and may outlive the swatch button; the guarded pointer turns
  // null when the widget is destroyed, and the colour change is then ignored.
  QPointer<ColorSwatchButton> guarded(view);
  button.SetChangeHandler([guarded](COLORREF color) {
    if (guarded) guarded->SetColor(ToRgbValue(color));
  });
  // Shows the present colour at once instead of waiting for the handler's first call.
  if (view != nullptr) view->SetColor(ToRgbValue(button.Color()));
}

}  // namespace orvo::app::ui
