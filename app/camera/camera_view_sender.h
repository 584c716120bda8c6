#pragma once
// The frame handlers' rule for views to a controlling PC: while the link takes views, each
// camera's view is sent when its set says so (remembering that views were sent), otherwise
// RP_VIEW_STOPPED / RP_OBSTACLE_VIEW_STOPPED once after views were sent; the vision camera's
// frame is followed by RP_DETECTIONS with all its events. GUI thread only.

#include <functional>
#include <span>

#include "app/camera/camera_pages.h"
#include "app/camera/camera_view_payload.h"

namespace orvo::app {

class CCameraViewSender {
 public:
  // `link` gives the connection that may take a view now, or null.
  CCameraViewSender(std::function<PacketSink*()> link, const CCameraPrefsPpg& page, ViewSize visionRect,
                    ViewSize obstacleRect);
  void OnViewDrawn(int camera, const CDib24Bitmap& frame, std::span<const DetectionEvent> events);

 private:
  std::function<PacketSink*()> m_link;
  const CCameraPrefsPpg& m_page;
  ViewSize m_rects[2];
  bool m_viewSent[2] = {false, false};
};

}  // namespace orvo::app
