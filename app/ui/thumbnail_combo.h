#pragma once
// The object library's combo box of pictures. While the library has no objects it shows an
// empty well saying so; the library's own drawing of thumbnails fills it when it has some.

#include <QComboBox>

namespace orvo::app::ui {

class ThumbnailCombo final : public QComboBox {
 public:
  explicit ThumbnailCombo(QWidget* parent) : QComboBox(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvo::app::ui
