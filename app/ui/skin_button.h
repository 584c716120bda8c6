#pragma once
// CSkinButton: a picture push button whose face is its own rectangle of the skin. A disabled
// button is covered with a grey forward-diagonal hatch; a focused one gets a dotted black
// frame; pressed and released look the same. The mouse button going down and up (or the
// button losing the mouse) is reported to the main window, which drives the robot while a
// drive button is held.

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>

#include <functional>

#include "app/dialog/dialog_table.h"

namespace orvo::app::ui {

class CSkinButton final : public QAbstractButton {
 public:
  CSkinButton(int id, QWidget* parent);

  // Moves the button to its rectangle and copies that rectangle of the skin as its face.
  void Init(const Rect& rect, const QPixmap& skin);

  // Where presses and releases go (the main window's drive-button handlers).
  void SetMouseHandlers(std::function<void(int)> down, std::function<void(int)> up);

  int Id() const { return m_id; }

  // The button as it paints itself: the face, the hatch when disabled, the frame when focused.
  QImage Render(bool enabled, bool focused) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Release();
  void Paint(QPainter& painter, bool enabled, bool focused) const;

  const int m_id;
  QPixmap m_face;
  bool m_bMouseDown = false;
  std::function<void(int)> m_down;
  std::function<void(int)> m_up;
};

}  // namespace orvo::app::ui
