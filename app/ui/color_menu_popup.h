#pragma once
// The colour menu on Qt: a popup of 19 x 18 items in columns (the camera item alone in the
// first, then nine columns of 24 colours). Each item is its rectangle less 1 pixel on every
// side, framed black under the mouse and white otherwise; the camera item shows a small camera
// picture, a colour item is filled with its colour. A click chooses; a click outside or Escape
// dismisses.

#include <QEventLoop>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/colors/color_button.h"
#include "app/colors/color_menu.h"

namespace orvo::app::ui {

class ColorSwatchButton;

class ColorMenuWidget final : public QWidget {
 public:
  explicit ColorMenuWidget(std::vector<ColorMenuItem> items, QWidget* parent = nullptr);

  // Where each item lies in the popup.
  QRect ItemRect(std::size_t index) const;
  // The item under a point; -1 when none.
  int ItemAt(const QPoint& point) const;
  void SetHot(int index);
  // The command chosen so far (nullopt until a click on an item).
  std::optional<int> Chosen() const { return m_chosen; }
  // Shows the popup at a screen point and waits for a click or its dismissal.
  std::optional<int> Exec(const QPoint& at);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::vector<ColorMenuItem> m_items;
  std::vector<QRect> m_rects;
  int m_hot = -1;
  std::optional<int> m_chosen;
  QEventLoop* m_loop = nullptr;
};

class QtColorMenuPopup final : public ColorMenuPopup {
 public:
  explicit QtColorMenuPopup(QWidget* owner) : m_owner(owner) {}
  // (x, y) in the owner's coordinates.
  std::optional<int> Track(const std::vector<ColorMenuItem>& items, int x, int y) override;

 private:
  QWidget* m_owner;
};

// Shows the button's colour on the swatch button from now on (converted for display).
void BindColorButton(CColorButton& button, ColorSwatchButton* view);

}  // namespace orvo::app::ui
