#pragma once
// The windows that show an image 1:1: View Object (the image plus the frame, each dimension
// capped at the screen, centred) and Choose Color (the image plus the frame, a picker cursor;
// the first click inside the image chooses the colour around it).

#include <QImage>

#include "app/colors/choose_color_dlg.h"
#include "app/images/dib24_bitmap.h"
#include "app/ui/modal_dialog_view.h"

namespace orvo::app::ui {

class ImageWindow : public ModalDialogView {
 public:
  ImageWindow(QWidget* parent, const CDib24Bitmap& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_picture;
};

// View Object: modal over `parent`.
void ShowViewObject(QWidget* parent, const CDib24Bitmap& image);
// The size View Object takes on this screen.
QSize ViewObjectSize(const QWidget* window, const CDib24Bitmap& image);

class ChooseColorWindow final : public ImageWindow {
 public:
  ChooseColorWindow(QWidget* parent, const CDib24Bitmap& image);
  CChooseColorDlg& Dialog() { return m_dialog; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  CChooseColorDlg m_dialog;
};

// Choose Color on a frame, modal over `parent`: the colour clicked, kColorNone when closed.
COLORREF RunChooseColor(QWidget* parent, const CDib24Bitmap& frame);

}  // namespace orvo::app::ui
