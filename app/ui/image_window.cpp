/*
 * Shows a bitmap unscaled in a modal window, either just to look at or to pick a colour from. Both
 * entry points build the window on the stack, place it over the parent and block in exec. The
 * colour picker passes each left click to its logic, which has the window as its frame and can end
 * the run through EndDialog.
 */
#include "app/ui/image_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/object_dialogs/view_object_size.h"
#include "app/ui/object_thumbnails.h"

namespace orvo::app::ui {

ImageWindow::ImageWindow(QWidget* parent, const CDib24Bitmap& image)
    : ModalDialogView(parent), m_picture(ToQImage(image)) {
  resize(image.Width(), image.Height());
}

void ImageWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  painter.drawImage(0, 0, m_picture);
}

QSize ViewObjectSize(const QWidget* window, const CDib24Bitmap& image) {
  const QScreen* screen = window->screen();
  const QSize available = screen != nullptr ? screen->size() : QSize(image.Width(), image.Height());
  // The frame the window system adds (none before the window is shown, or offscreen).
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  const int side = std::max(0, client.left() - frame.left());
  // The top offset holds the border and the caption. With the frame's corner at (100, 100) and the
  // client's at (108, 131), side is 8 and caption is 31 - 8 = 23.
  const int caption = std::max(0, client.top() - frame.top() - side);
  const WindowSize size =
      ViewObjectWindowSize(image.Width(), image.Height(), side, side, caption, available.width(), available.height());
  // Back to a client size, which is what resize takes: the borders and the caption come off again.
  return QSize(size.width - 2 * side, size.height - 2 * side - caption);
}

void ShowViewObject(QWidget* parent, const CDib24Bitmap& image) {
  ImageWindow window(parent, image);
  window.setObjectName(QStringLiteral("ViewObject"));
  window.SetTitle("View Object");
  window.resize(ViewObjectSize(&window, image));
  // Centring uses the window's final size, so the move must follow the resize.
  if (parent != nullptr) window.move(parent->geometry().center() - window.rect().center());
  window.exec();
}

ChooseColorWindow::ChooseColorWindow(QWidget* parent, const CDib24Bitmap& image)
    : ImageWindow(parent, image), m_dialog(*this, image) {
  setObjectName(QStringLiteral("ChooseColor"));
  setFixedSize(image.Width(), image.Height());
  setCursor(Qt::CrossCursor);
  // Runs last, when the frame the logic was given is fully set up.
  m_dialog.OnInitDialog();
}

void ChooseColorWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The picture is drawn unscaled at (0, 0), so window coordinates are also image pixels.
  const QPoint at = event->position().toPoint();
  m_dialog.OnLButtonDown(at.x(), at.y());
}

COLORREF RunChooseColor(QWidget* parent, const CDib24Bitmap& frame) {
  ChooseColorWindow window(parent, frame);
  if (parent != nullptr) window.move(parent->geometry().center() - window.rect().center());
  // Closing the box ends exec with 0, so only a result of 1 yields the logic's colour.
  return window.exec() == 1 ? window.Dialog().Color() : kColorNone;
}

}  // namespace orvo::app::ui
