/*
 * Turns a left click on the shown image into one averaged colour and ends the dialog with 1; a
 * click off the image changes nothing. OnInitDialog has to run first, since it sets the rectangle
 * that clicks are tested against.
 */
#include "app/colors/choose_color_dlg.h"

namespace orvo::app {

COLORREF AverageBlockColor(const CDib24Bitmap& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) return kColorNone;
  int sum[3] = {0, 0, 0};  // B, G, R
  int count = 0;
  for (int row = y - 1; row <= y + 1; ++row) {
    if (row < 0 || row >= image.Height()) continue;
    for (int column = x - 1; column <= x + 1; ++column) {
      if (column < 0 || column >= image.Width()) continue;
      const std::uint8_t* pixel = image.TopRow(row) + static_cast<std::size_t>(column) * 3;
      for (int c = 0; c < 3; ++c) sum[c] += pixel[c];
      ++count;
    }
  }
  // count is at least 1 here, since the clicked pixel itself lies inside.
  return ColorRefOf(sum[2] / count, sum[1] / count, sum[0] / count);
}

void CChooseColorDlg::OnInitDialog() {
  m_frame.SetTitle(kChooseColorTitle);
  m_imageRect = Rect{0, 0, m_image.Width(), m_image.Height()};
}

void CChooseColorDlg::OnLButtonDown(int x, int y) {
  if (!m_imageRect.Contains(x, y)) return;
  m_color = AverageBlockColor(m_image, x, y);
  m_frame.EndDialog(1);
}

}  // namespace orvo::app
