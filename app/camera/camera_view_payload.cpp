/*
 * Packs camera frames for the link and unpacks them at the other end. On sending, TransmitSize
 * picks the target size, StretchFrame averages the frame to it, and the result goes out as JPEG or
 * through RawViewPayload. On receiving, DecodeRemoteCameraView rebuilds the picture,
 * DecodeRemoteDetections makes the list lines and overlay, and OverlayOnPicture fits an overlay to
 * a picture of another size. The raw writer and reader share RawRowBytes and must agree on header,
 * row order and bit layout.
 */
#include "app/camera/camera_view_payload.h"

#include <cmath>

#include "app/images/image_file.h"
#include "app/remote_packet_types.h"
#include "platform/little_endian.h"

namespace orvo::app {
namespace {

// Rounds two bytes per pixel up to a multiple of 4: width 5 needs 10 bytes and takes 12, width 160
// takes exactly 320.
std::uint64_t RawRowBytes(std::uint64_t width) { return (width * 2 + 3) & ~std::uint64_t{3}; }

}  // namespace

ViewSize TransmitSize(int frameWidth, int frameHeight, int scaling, ViewSize viewRect) {
  // Shifting an int by a negative count or by its full width is undefined, so the stored setting
  // is clamped first.
  const int shift = scaling < 0 ? 0 : (scaling > 30 ? 30 : scaling);
  ViewSize size{frameWidth >> shift, frameHeight >> shift};
  // Areas are compared, in 64 bits so that the products can't overflow. A 640 x 480 frame at
  // scaling 1 becomes 320 x 240; with a view rectangle of 160 x 120 that is still too large, and
  // the rectangle's size is used.
  if (static_cast<std::int64_t>(size.width) * size.height >
      static_cast<std::int64_t>(viewRect.width) * viewRect.height) {
    size = viewRect;
  }
  return size;
}

CDib24Bitmap StretchFrame(const CDib24Bitmap& frame, int width, int height) {
  CDib24Bitmap out(width, height);
  if (out.IsEmpty() || frame.IsEmpty()) return out;
  for (int y = 0; y < height; ++y) {
    const int sy0 = static_cast<int>(static_cast<std::int64_t>(y) * frame.Height() / height);
    // When enlarging, the span can come out empty; taking at least one source row keeps the count
    // below from being zero. From 480 rows to 120, target row 1 averages source rows 4 to 7.
    const int sy1 = std::max(sy0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * frame.Height() / height));
    std::uint8_t* row = out.TopRow(y);
    for (int x = 0; x < width; ++x) {
      const int sx0 = static_cast<int>(static_cast<std::int64_t>(x) * frame.Width() / width);
      const int sx1 = std::max(sx0 + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * frame.Width() / width));
      unsigned sum[3] = {0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy) {
        const std::uint8_t* in = frame.TopRow(sy);
        for (int sx = sx0; sx < sx1; ++sx) {
          for (int c = 0; c < 3; ++c) sum[c] += in[3 * sx + c];
        }
      }
      const unsigned count = static_cast<unsigned>((sy1 - sy0) * (sx1 - sx0));
      // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3.
      for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return out;
}

std::vector<std::uint8_t> RawViewPayload(const CDib24Bitmap& frame, int width, int height) {
  std::vector<std::uint8_t> payload;
  if (width <= 0 || height <= 0) return payload;
  const CDib24Bitmap stretched = StretchFrame(frame, width, height);
  const std::uint64_t rowBytes = RawRowBytes(static_cast<std::uint64_t>(width));
  payload.reserve(8 + rowBytes * static_cast<std::uint64_t>(height));
  platform::AppendLe32(payload, static_cast<std::uint32_t>(width));
  platform::AppendLe32(payload, static_cast<std::uint32_t>(height));
  for (int y = height - 1; y >= 0; --y) {  // bottom row first
    const std::uint8_t* in = stretched.TopRow(y);
    std::size_t written = 0;
    for (int x = 0; x < width; ++x, written += 2) {
      // The bitmap stores blue, green, red. Each channel keeps its upper 5 bits, so pure red
      // becomes 0x7C00, sent as bytes 00 7C.
      const unsigned b = in[3 * x] >> 3, g = in[3 * x + 1] >> 3, r = in[3 * x + 2] >> 3;
      const auto pixel = static_cast<std::uint16_t>(r << 10 | g << 5 | b);
      payload.push_back(static_cast<std::uint8_t>(pixel));
      payload.push_back(static_cast<std::uint8_t>(pixel >> 8));
    }
    for (; written < rowBytes; ++written) payload.push_back(0);
  }
  return payload;
}

bool SendCameraView(PacketSink& connection, int camera, const CDib24Bitmap& frame, const CameraSettings& set,
                    ViewSize viewRect) {
  const ViewSize size = TransmitSize(frame.Width(), frame.Height(), set.transmitScaling, viewRect);
  // Scaling can shift a small frame down to nothing, so the target is checked as well as the
  // frame.
  if (size.width <= 0 || size.height <= 0 || frame.IsEmpty()) return false;
  const bool vision = camera == kVisionCamera;
  if (set.jpegCompress != 0) {
    std::vector<std::uint8_t> jpeg;
    if (!EncodeJpegView(StretchFrame(frame, size.width, size.height), set.jpegQuality, set.jpegSmoothing, jpeg)) {
      return false;
    }
    return connection.SendPacket(vision ? RP_VIEW_JPEG : RP_OBSTACLE_VIEW_JPEG, jpeg);
  }
  return connection.SendPacket(vision ? RP_VIEW_RAW : RP_OBSTACLE_VIEW_RAW,
                               RawViewPayload(frame, size.width, size.height));
}

std::optional<RemoteView> DecodeRemoteCameraView(const PacketView& packet, std::string* error) {
  RemoteView view;
  switch (packet.type) {
    case RP_VIEW_RAW:
    case RP_VIEW_JPEG: view.camera = kVisionCamera; break;
    case RP_OBSTACLE_VIEW_RAW:
    case RP_OBSTACLE_VIEW_JPEG: view.camera = kObstacleCamera; break;
    default: return std::nullopt;
  }
  if (packet.type == RP_VIEW_JPEG || packet.type == RP_OBSTACLE_VIEW_JPEG) {
    if (!DecodeJpegView(packet.data, view.frame)) {
      if (error != nullptr) *error = kCorruptedRemoteView;
      return std::nullopt;
    }
    return view;
  }
  if (packet.data.size() < 8) return std::nullopt;
  const std::uint64_t width = platform::LoadLe32(packet.data.data());
  const std::uint64_t height = platform::LoadLe32(packet.data.data() + 4);
  // The limit keeps the casts to int and the size product below in range, whatever the header
  // says.
  if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF) return std::nullopt;
  const std::uint64_t rowBytes = RawRowBytes(width);
  // The length was checked to be at least 8, so the subtraction can't wrap. Bytes beyond the last
  // row are ignored.
  if (packet.data.size() - 8 < rowBytes * height) return std::nullopt;
  if (!view.frame.Create(static_cast<int>(width), static_cast<int>(height))) return std::nullopt;
  for (std::uint64_t row = 0; row < height; ++row) {  // bottom row first
    const std::uint8_t* in = packet.data.data() + 8 + row * rowBytes;
    std::uint8_t* out = view.frame.TopRow(static_cast<int>(height - 1 - row));
    for (std::uint64_t x = 0; x < width; ++x) {
      const unsigned pixel = static_cast<unsigned>(in[2 * x]) | static_cast<unsigned>(in[2 * x + 1]) << 8;
      const unsigned r = (pixel >> 10) & 31, g = (pixel >> 5) & 31, b = pixel & 31;
      // Repeating the top bits in the low ones stretches 0 to 31 over the full range: 31 becomes
      // 255, where a plain shift would stop at 248.
      out[3 * x] = static_cast<std::uint8_t>(b << 3 | b >> 2);
      out[3 * x + 1] = static_cast<std::uint8_t>(g << 3 | g >> 2);
      out[3 * x + 2] = static_cast<std::uint8_t>(r << 3 | r >> 2);
    }
  }
  return view;
}

std::optional<RemoteDetections> DecodeRemoteDetections(const PacketView& packet, const CObjectLibrary& library,
                                                       const DistanceEstimate& distance, const SightSettings& sight,
                                                       bool libraryChanging) {
  std::vector<DetectionEvent> events;
  if (!DecodeDetections(packet.data, &events)) return std::nullopt;
  RemoteDetections result;
  for (const DetectionEvent& event : events) {
    // The list line is looked up in the library, so it is left out while that changes. The overlay
    // below needs just the corners in the events and is built from the whole list.
    if (event.Type() == kDetectObject && libraryChanging) continue;
    if (auto line = DetectionListLine(event, library, distance)) result.lines.push_back(*line);
  }
  result.overlay = DetectionOverlay(events, sight);
  return result;
}

std::vector<ViewPrimitive> OverlayOnPicture(std::vector<ViewPrimitive> overlay, ViewSize frame, ViewSize picture) {
  if (frame.width <= 0 || frame.height <= 0 || picture.width <= 0 || picture.height <= 0) return overlay;
  if (frame.width == picture.width && frame.height == picture.height) return overlay;
  const auto scale = [](int value, int to, int from) {
    // Rounds to nearest, halves away from zero: x 3 in a 640-wide frame becomes 2 on a 320-wide
    // picture.
    return static_cast<int>(std::llround(static_cast<double>(value) * to / from));
  };
  for (ViewPrimitive& p : overlay) {
    p.x0 = scale(p.x0, picture.width, frame.width);
    p.x1 = scale(p.x1, picture.width, frame.width);
    p.y0 = scale(p.y0, picture.height, frame.height);
    p.y1 = scale(p.y1, picture.height, frame.height);
  }
  return overlay;
}

}  // namespace orvo::app
