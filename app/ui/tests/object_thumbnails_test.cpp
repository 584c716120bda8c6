/*
 * Paints one selected row into an in-memory image and checks single pixels of the picture, the
 * caption band and the frame, so no window or reference image is needed.
 */
#include "app/ui/object_thumbnails.h"

#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace orvo::app::ui {
namespace {

TEST(ObjectThumbnailsTest, ImageCaptionAndSelectionFrame) {
  CDib24Bitmap red(20, 10);
  for (int y = 0; y < red.Height(); ++y) {
    // A pixel is three bytes with red at offset 2, so the red of pixel 3 is byte 3 * 3 + 2 = 11 of
    // its row.
    for (int x = 0; x < red.Width(); ++x) red.TopRow(y)[3 * x + 2] = 255;  // red
  }
  EXPECT_EQ(ToQImage(red).pixelColor(3, 0), QColor(255, 0, 0));
  QStandardItemModel model;
  model.appendRow(new QStandardItem("cup"));
  ObjectThumbnailDelegate delegate(nullptr, [&red](int) { return &red; });

  QImage canvas(108, 99, QImage::Format_RGB32);
  // Black is none of the colours expected below, so a checked pixel that paint leaves untouched
  // fails.
  canvas.fill(Qt::black);
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 108, 99);
  option.state = QStyle::State_Selected;
  {
    QPainter painter(&canvas);
    delegate.paint(&painter, option, model.index(0, 0));
  }
  EXPECT_EQ(canvas.pixelColor(50, 40), QColor(255, 0, 0));      // the picture
  EXPECT_EQ(canvas.pixelColor(100, 92), QColor(255, 255, 255));  // the caption band, right of the name
  EXPECT_EQ(canvas.pixelColor(0, 50), QColor(255, 255, 0));      // the selection frame
  EXPECT_EQ(delegate.sizeHint(option, model.index(0, 0)), QSize(108, 99));
}

}  // namespace
}  // namespace orvo::app::ui
