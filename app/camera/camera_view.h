#pragma once
// What a camera view shows: a copy of the frame and the overlay drawn over it, in frame
// coordinates (y from the top row). The window stretches both into the camera's view rectangle.

#include <cstdint>
#include <span>
#include <vector>

#include "app/camera/camera_settings.h"
#include "app/camera/detection_event.h"
#include "app/images/dib24_bitmap.h"

namespace orvo::app {

inline constexpr int kVisionCamera = 0;
inline constexpr int kObstacleCamera = 1;

struct ViewPrimitive {
  enum class Kind { Line, Rectangle };  // a rectangle is hollow, corners (x0, y0) and (x1, y1)
  Kind kind = Kind::Line;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint32_t colour = 0;  // 0x00BBGGRR, 1-pixel solid pen
  bool operator==(const ViewPrimitive&) const = default;
};

inline constexpr std::uint32_t kOutlineColour = 0xFF0000;  // RGB(0, 0, 255)
inline constexpr std::uint32_t kColorBoxColour = 0x0000FF;  // RGB(255, 0, 0)

struct CameraViewDrawing {
  CDib24Bitmap frame;
  std::vector<ViewPrimitive> overlay;
};

// Appends a cross of two 10-pixel lines centred on (x, y).
void DrawCross(std::vector<ViewPrimitive>& out, int x, int y, std::uint32_t colour);
// The overlay of one event: an object's outline (corner 3, 0, 1, 2, 3) and a cross at the
// midpoint of corners 0 and 2 when object outlines are shown; a colour blob's box and a cross at
// its centre when colour boxes are shown; nothing for motion.
void DrawDetectionEvent(std::vector<ViewPrimitive>& out, const DetectionEvent& event, const SightSettings& sight);
std::vector<ViewPrimitive> DetectionOverlay(std::span<const DetectionEvent> events, const SightSettings& sight);

// Where the window shows the camera views.
class CameraViewSink {
 public:
  virtual ~CameraViewSink() = default;
  virtual void ShowCameraView(int camera, CameraViewDrawing drawing) = 0;
};

}  // namespace orvo::app
