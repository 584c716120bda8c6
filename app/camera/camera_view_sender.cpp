/*
 * Decides, for each drawn view, what goes to the controlling PC. The page's settings are read anew
 * on each call, so a changed transmit setting takes effect with the next view.
 */
#include "app/camera/camera_view_sender.h"

#include "app/remote_packet_types.h"

namespace orvo::app {

CCameraViewSender::CCameraViewSender(std::function<PacketSink*()> link, const CCameraPrefsPpg& page,
                                     ViewSize visionRect, ViewSize obstacleRect)
    : m_link(std::move(link)), m_page(page), m_rects{visionRect, obstacleRect} {}

void CCameraViewSender::OnViewDrawn(int camera, const CDib24Bitmap& frame, std::span<const DetectionEvent> events) {
  PacketSink* link = m_link ? m_link() : nullptr;
  // Returning before the flags are touched keeps a pending stop packet due until a link is there
  // again.
  if (link == nullptr) return;
  const int index = camera == kVisionCamera ? 0 : 1;
  if (m_page.Set(index).transmitView != 0) {
    SendCameraView(*link, camera, frame, m_page.Set(index), m_rects[index]);
    m_viewSent[index] = true;
  } else if (m_viewSent[index]) {
    link->SendPacket(index == 0 ? RP_VIEW_STOPPED : RP_OBSTACLE_VIEW_STOPPED, {});
    m_viewSent[index] = false;
  }
  // Detections go out even when the view itself isn't transmitted or no event was found.
  if (index == 0) link->SendPacket(RP_DETECTIONS, EncodeDetections(events));
}

}  // namespace orvo::app
