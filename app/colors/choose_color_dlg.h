#pragma once
// CChooseColorDlg, "Choose Color": shows an image 1:1 and ends with OK at the first click inside
// it, with the mean colour of the 3 x 3 block around the click (only the block's pixels that
// lie inside the image count). The window is the image plus its frame and caption.

#include "app/colors/colorref.h"
#include "app/dialog/dialog_frame.h"
#include "app/images/dib24_bitmap.h"

namespace orvo::app {

inline constexpr const char* kChooseColorTitle = "Choose Color";

// The mean colour (per channel, integer division) of the pixels of the 3 x 3 block around
// (x, y) (x the column, y the row from the top) that lie inside the image; kColorNone when the
// point is outside the image.
COLORREF AverageBlockColor(const CDib24Bitmap& image, int x, int y);

class CChooseColorDlg {
 public:
  CChooseColorDlg(DialogFrame& frame, const CDib24Bitmap& image) : m_frame(frame), m_image(image) {}

  void OnInitDialog();
  // A left click at (x, y) of the client area.
  void OnLButtonDown(int x, int y);

  COLORREF Color() const { return m_color; }
  const CDib24Bitmap& Image() const { return m_image; }
  // Where the image lies in the client area.
  Rect ImageRect() const { return m_imageRect; }

 private:
  DialogFrame& m_frame;
  const CDib24Bitmap& m_image;
  Rect m_imageRect;
  COLORREF m_color = kColorNone;
};

}  // namespace orvo::app
