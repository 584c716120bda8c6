#pragma once
// Paints a camera view: the frame stretched (smoothly) into the view rectangle and the overlay
// drawn over it with the frame-to-rectangle mapping, clipped to the rectangle.

#include <QImage>
#include <QPainter>

#include "app/camera/camera_view.h"
#include "app/dialog/dialog_table.h"

namespace orvo::app::ui {

void PaintCameraView(QPainter& painter, const Rect& target, const CameraViewDrawing& drawing);

}  // namespace orvo::app::ui
