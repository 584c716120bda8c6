/*
 * Draws combo box items as captioned pictures. For each item the delegate asks its image source
 * for the bitmap by row number, has it converted to a Qt image on that same paint, and stretches
 * it into the picture area. No converted image is kept between paints.
 */
#include "app/ui/object_thumbnails.h"

#include <QPainter>

namespace orvo::app::ui {

// An empty bitmap gives a null QImage. Otherwise the pixels are copied, so the result does not
// depend on the bitmap's lifetime.
QImage ToQImage(const CDib24Bitmap& image) {
  if (image.IsEmpty()) return {};
  QImage out(image.Width(), image.Height(), QImage::Format_RGB888);
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* bgr = image.TopRow(y);
    uchar* rgb = out.scanLine(y);
    for (int x = 0; x < image.Width(); ++x) {
      // Red and blue change places: bytes 10 20 30 become 30 20 10.
      rgb[3 * x] = bgr[3 * x + 2];
      rgb[3 * x + 1] = bgr[3 * x + 1];
      rgb[3 * x + 2] = bgr[3 * x];
    }
  }
  return out;
}

ObjectThumbnailDelegate::ObjectThumbnailDelegate(QObject* parent, ImageSource images)
    : QStyledItemDelegate(parent), m_images(std::move(images)) {}

void ObjectThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  painter->save();
  const QRect item = option.rect;
  const QRect inner = item.adjusted(1, 1, -1, -1);
  const QRect picture = inner.adjusted(0, 0, 0, -kCaptionHeight);
  const CDib24Bitmap* image = m_images ? m_images(index.row()) : nullptr;
  if (image != nullptr && !image->IsEmpty()) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(picture, ToQImage(*image));
  } else {
    painter->fillRect(picture, QColor(192, 192, 192));
  }
  // QRect::bottom() is the last row inside, hence the + 1. A 108 x 99 item at the origin has its
  // picture in rows 1 to 82 and its band in rows 83 to 97.
  const QRect band(inner.left(), picture.bottom() + 1, inner.width(), inner.bottom() - picture.bottom());
  painter->fillRect(band, Qt::white);
  QFont font("Arial");
  font.setPixelSize(11);
  font.setBold(true);
  painter->setFont(font);
  painter->setPen(Qt::black);
  painter->drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  painter->setPen(selected ? QColor(255, 255, 0) : QColor(255, 255, 255));
  painter->setBrush(Qt::NoBrush);
  // With a 1-pixel pen drawRect reaches one pixel past the width and height, so the rectangle is
  // shrunk to stay inside the item.
  painter->drawRect(item.adjusted(0, 0, -1, -1));
  painter->restore();
}

QSize ObjectThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width() > 0 ? option.rect.width() : 108, kThumbnailHeight + kCaptionHeight);
}

}  // namespace orvo::app::ui
