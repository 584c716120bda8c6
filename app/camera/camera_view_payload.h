#pragma once
// Camera views to and from a controlling PC.
//
// Robot side (SendCameraView): the frame scaled down by the camera set's transmit scaling (or
// to the view rectangle when that is smaller in area) and sent as JPEG (RP_VIEW_JPEG,
// RP_OBSTACLE_VIEW_JPEG) or raw (RP_VIEW_RAW, RP_OBSTACLE_VIEW_RAW). The raw payload is
//   u32 width, u32 height, height rows of 16-bit 5-5-5 pixels, each row padded to 4 bytes,
//   bottom row first
// (all little-endian). A target of width or height 0 sends nothing.
//
// Controller side: the view decoded from a packet, and the detection list's lines and overlay
// from an RP_DETECTIONS packet. Detections are in the coordinates of the robot's vision frame,
// whose size RP_VIEW_SIZE announces; the picture that comes may be smaller (transmit scaling).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/camera/camera_settings.h"
#include "app/camera/camera_view.h"
#include "app/camera/detection_lines.h"
#include "app/images/dib16_bitmap.h"
#include "app/images/image_file.h"
#include "app/packet_sink.h"

namespace orvo::app {


struct ViewSize {
  int width = 0;
  int height = 0;
};
// The size a frame is sent at: frame >> scaling, or the view rectangle when that is smaller.
ViewSize TransmitSize(int frameWidth, int frameHeight, int scaling, ViewSize viewRect);

// The frame stretched to a size (each target pixel the mean of the source pixels it covers).
CDib24Bitmap StretchFrame(const CDib24Bitmap& frame, int width, int height);

std::vector<std::uint8_t> RawViewPayload(const CDib24Bitmap& frame, int width, int height);
// Sends the camera's view; false when nothing was sent (empty target, encoding error, refused).
bool SendCameraView(PacketSink& connection, int camera, const CDib24Bitmap& frame, const CameraSettings& set,
                    ViewSize viewRect);

// A received view: the camera it belongs to and its picture, or nothing to draw; a JPEG that
// cannot be decoded gives `error` the text to log.
struct RemoteView {
  int camera = kVisionCamera;
  CDib24Bitmap frame;
};
std::optional<RemoteView> DecodeRemoteCameraView(const PacketView& packet, std::string* error);

// The list lines and the overlay of a received RP_DETECTIONS packet; nullopt for a length that is
// not a multiple of 48. Object events are skipped while the library changes.
struct RemoteDetections {
  std::vector<std::string> lines;
  std::vector<ViewPrimitive> overlay;
};
std::optional<RemoteDetections> DecodeRemoteDetections(const PacketView& packet, const CObjectLibrary& library,
                                                       const DistanceEstimate& distance, const SightSettings& sight,
                                                       bool libraryChanging);

// The overlay of a frame of size `frame` placed on a picture of size `picture` (a received view
// of that frame, scaled): every coordinate scaled and rounded. Unchanged when a size is unknown
// (0) or both are the same.
std::vector<ViewPrimitive> OverlayOnPicture(std::vector<ViewPrimitive> overlay, ViewSize frame, ViewSize picture);

}  // namespace orvo::app
