#pragma once
// The keyboard focus as the skin shows it: a dotted black one-pixel rectangle without fill,
// every other pixel set, on the edge pixels of an area.

#include <QPainter>
#include <QRect>

namespace orvo::app::ui {

void DrawFocusFrame(QPainter& painter, const QRect& area);

}  // namespace orvo::app::ui
