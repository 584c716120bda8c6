#pragma once
// CColorButton, a button that shows the colour chosen for it in a swatch: the colour (kColorNone
// at first) and where the swatch lies in the button. The view is told to repaint the swatch
// when the colour changes.

#include <functional>
#include <utility>

#include "app/colors/colorref.h"
#include "app/dialog/dialog_table.h"

namespace orvo::app {

class CColorButton {
 public:
  explicit CColorButton(int id = 0) : m_id(id) {}

  int Id() const { return m_id; }
  COLORREF Color() const { return m_color; }
  void SetColor(COLORREF color) {
    m_color = color;
    if (m_onChange) m_onChange(color);
  }
  const Rect& Swatch() const { return m_swatch; }
  void SetSwatch(const Rect& swatch) { m_swatch = swatch; }
  // What repaints the swatch (the view); called with the new colour.
  void SetChangeHandler(std::function<void(COLORREF)> onChange) { m_onChange = std::move(onChange); }

 private:
  int m_id;
  COLORREF m_color = kColorNone;
  Rect m_swatch{};
  std::function<void(COLORREF)> m_onChange;
};

}  // namespace orvo::app
