#pragma once
// The object library's combo box items drawn as thumbnails: each object's image stretched into
// the item less a 15-pixel band at the bottom, where its name is written in bold 11-pixel Arial
// on white; a 1-pixel frame round the item, yellow when selected, else white. The pictures come
// from the library through `ImageSource` (null: no image, a grey well is drawn instead).

#include <QImage>
#include <QStyledItemDelegate>

#include <functional>

#include "app/images/dib24_bitmap.h"

namespace orvo::app::ui {

// A 24-bit bottom-up BGR image as a Qt image, for display only.
QImage ToQImage(const CDib24Bitmap& image);

class ObjectThumbnailDelegate final : public QStyledItemDelegate {
 public:
  using ImageSource = std::function<const CDib24Bitmap*(int index)>;
  static constexpr int kCaptionHeight = 15;
  static constexpr int kThumbnailHeight = 84;

  ObjectThumbnailDelegate(QObject* parent, ImageSource images);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  ImageSource m_images;
};

}  // namespace orvo::app::ui
