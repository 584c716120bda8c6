/*
 * Follows a camera view from the frame to its packet and back. TransmitSize picks the size, the
 * frame is encoded raw or as JPEG, and DecodeRemoteCameraView rebuilds the picture, onto which the
 * detection overlay is scaled. The last test runs CCameraViewSender over a recording sink to fix
 * the order of view, detection and stop packets. Malformed payloads must come back without a view.
 */
#include "app/camera/camera_view_payload.h"
#include "app/camera/camera_view_sender.h"

#include <gtest/gtest.h>

#include "app/camera/tests/camera_fixture.h"
#include "app/images/image_file.h"
#include "app/remote_packet_types.h"
#include "app/tests/recording_packet_sink.h"

namespace orvo::app {
namespace {

TEST(CameraViewPayloadTest, TransmitSizes) {
  struct Case {
    int frameWidth, frameHeight, scaling, rectWidth, rectHeight, width, height;
  };
  // The frame is halved once per scaling step and then limited to the rectangle: 320 x 240 at
  // scaling 1 gives 160 x 120, which fits 240 x 180, while at scaling 0 a 200 x 150 rectangle cuts
  // it down. A frame smaller than the rectangle is not enlarged, and 1 >> 1 leaves 0.
  for (const Case c : {Case{320, 240, 1, 240, 180, 160, 120}, Case{320, 240, 0, 200, 150, 200, 150},
                       Case{320, 240, 2, 240, 180, 80, 60}, Case{160, 120, 0, 240, 180, 160, 120},
                       Case{1, 1, 1, 240, 180, 0, 0}}) {
    const ViewSize size = TransmitSize(c.frameWidth, c.frameHeight, c.scaling, {c.rectWidth, c.rectHeight});
    EXPECT_EQ(size.width, c.width) << c.frameWidth << " >> " << c.scaling;
    EXPECT_EQ(size.height, c.height) << c.frameWidth << " >> " << c.scaling;
  }
}

// Detections come in the robot's frame coordinates; the picture that shows them may be the
// frame sent smaller: the overlay is scaled onto it.
TEST(CameraViewPayloadTest, TheOverlayOfAFrameIsScaledOntoItsPicture) {
  const std::vector<ViewPrimitive> overlay = {{ViewPrimitive::Kind::Line, 25, 25, 35, 25, kOutlineColour},
                                              {ViewPrimitive::Kind::Rectangle, 0, 0, 320, 240, kColorBoxColour}};
  struct Case {
    ViewSize frame, picture;
    ViewPrimitive line, box;
  };
  // Coordinates are multiplied by picture over frame and rounded to the nearest: at 240 / 320, 25
  // becomes 18.75 and so 19, and 35 becomes 26.25 and so 26. At 240 / 640, 35 becomes 13.125 and
  // so 13. A frame size of 0 leaves the overlay as it is, which also avoids a division by 0.
  const Case cases[] = {
      {{320, 240}, {240, 180}, {ViewPrimitive::Kind::Line, 19, 19, 26, 19, kOutlineColour},
       {ViewPrimitive::Kind::Rectangle, 0, 0, 240, 180, kColorBoxColour}},
      {{640, 480}, {240, 180}, {ViewPrimitive::Kind::Line, 9, 9, 13, 9, kOutlineColour},
       {ViewPrimitive::Kind::Rectangle, 0, 0, 120, 90, kColorBoxColour}},
      {{320, 240}, {320, 240}, overlay[0], overlay[1]},
      {{0, 0}, {240, 180}, overlay[0], overlay[1]},  // no size announced yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frame.width << " onto " << c.picture.width);
    const std::vector<ViewPrimitive> placed = OverlayOnPicture(overlay, c.frame, c.picture);
    EXPECT_EQ(placed, (std::vector<ViewPrimitive>{c.line, c.box}));
  }
}

TEST(CameraViewPayloadTest, RawPayloadSizesAndRoundTrip) {
  // An odd width brings out the row padding: 161 pixels of two bytes are 322 bytes, padded to 324,
  // whereas 160 pixels fill 320 bytes exactly. The 8 bytes in front hold the width and the height.
  CDib24Bitmap frame(161, 120);
  testing::Fill(frame, 0, 0, 161, 120, 200, 100, 40);
  testing::Fill(frame, 0, 0, 20, 10, 255, 255, 255);
  EXPECT_EQ(RawViewPayload(frame, 160, 120).size(), 8u + 320u * 120u);  // 38408
  const std::vector<std::uint8_t> raw = RawViewPayload(frame, 161, 120);
  ASSERT_EQ(raw.size(), 8u + 324u * 120u);
  // Width and height are four bytes each, lowest byte first. Both values fit into one byte, so
  // looking at bytes 0 and 4 is enough.
  EXPECT_EQ(raw[0], 161);
  EXPECT_EQ(raw[4], 120);
  EXPECT_TRUE(RawViewPayload(frame, 0, 120).empty());
  std::string error;
  const auto view = DecodeRemoteCameraView({RP_OBSTACLE_VIEW_RAW, raw}, &error);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->camera, kObstacleCamera);
  ASSERT_EQ(view->frame.Width(), 161);
  const std::uint8_t* topLeft = view->frame.TopRow(0);
  // Two bytes per pixel leave about five bits for a channel. Shifting those straight back would
  // turn 255 into 248, so the decoder has to stretch them to the full range.
  EXPECT_EQ(topLeft[0], 255);  // white stays white
  const std::uint8_t* middle = view->frame.TopRow(60) + 3 * 80;
  // Colours that are not at the end of the range lose their low bits, hence the tolerance of 8,
  // one step of a five-bit channel.
  EXPECT_NEAR(middle[2], 200, 8);
  EXPECT_NEAR(middle[1], 100, 8);
  EXPECT_NEAR(middle[0], 40, 8);
}

TEST(CameraViewPayloadTest, SendsJpegOrRawAsTheSetSays) {
  testing::RecordingPacketSink sink;
  CDib24Bitmap frame(320, 240);
  testing::Fill(frame, 0, 0, 320, 240, 10, 200, 30);
  CameraSettings set;
  set.transmitScaling = 1;
  // Scaling 1 turns 320 x 240 into 160 x 120, so the raw packet has 8 + 320 * 120 bytes. The
  // camera picks the packet type and jpegCompress the encoding.
  ASSERT_TRUE(SendCameraView(sink, kVisionCamera, frame, set, {240, 180}));
  set.jpegCompress = 1;
  ASSERT_TRUE(SendCameraView(sink, kObstacleCamera, frame, set, {240, 180}));
  ASSERT_EQ(sink.packets.size(), 2u);
  EXPECT_EQ(sink.packets[0].type, RP_VIEW_RAW);
  EXPECT_EQ(sink.packets[0].data.size(), 8u + 320u * 120u);
  EXPECT_EQ(sink.packets[1].type, RP_OBSTACLE_VIEW_JPEG);
  CDib24Bitmap decoded;
  ASSERT_TRUE(DecodeJpegView(sink.packets[1].data, decoded));
  EXPECT_EQ(decoded.Width(), 160);
  EXPECT_EQ(decoded.Height(), 120);
  EXPECT_FALSE(SendCameraView(sink, kVisionCamera, frame, set, {0, 0}));  // a target of 0 sends nothing
  EXPECT_EQ(sink.packets.size(), 2u);
}

TEST(CameraViewPayloadTest, MalformedViewsAreNotDrawn) {
  CDib24Bitmap frame(16, 8);
  const std::vector<std::uint8_t> raw = RawViewPayload(frame, 16, 8);
  std::vector<std::uint8_t> overflowing = raw;
  // Fills the height field with ones, the largest 32-bit value. Row size times height must not
  // wrap round to something that passes the length check.
  overflowing[4] = 0xFF;
  overflowing[5] = 0xFF;
  overflowing[6] = 0xFF;
  overflowing[7] = 0xFF;
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(EncodeJpegView(frame, 80, 0, jpeg));
  // The first third keeps the start of the JPEG, so the data still looks like one but ends too
  // early.
  std::vector<std::uint8_t> corruptJpeg(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 3));
  struct Case {
    const char* what;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    std::string error;
  };
  // Only the broken JPEG reports an error text; the raw payloads with a bad size and the packet
  // that is no view are refused with an empty one.
  const std::vector<Case> cases = {
      {"shorter than its size", RP_VIEW_RAW, {raw.begin(), raw.end() - 1}, ""},
      {"no size", RP_VIEW_RAW, {1, 2, 3}, ""},
      {"overflowing size", RP_VIEW_RAW, overflowing, ""},
      {"corrupt JPEG", RP_VIEW_JPEG, corruptJpeg, kCorruptedRemoteView},
      {"not a view", RP_VIEW_STOPPED, raw, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(DecodeRemoteCameraView({c.type, c.data}, &error).has_value());
    EXPECT_EQ(error, c.error);
  }
}

TEST(CameraViewPayloadTest, SenderSendsViewsThenStoppedOnce) {
  testing::RecordingPacketSink sink;
  PacketSink* link = &sink;
  CameraDeviceMap map;
  CCameraPrefsPpg page(&map, [] { return std::vector<CaptureDeviceName>{}; });
  // The sender asks for the link through the lambda at each use, so setting the pointer to null
  // later acts like a controller that has gone.
  CCameraViewSender sender([&] { return link; }, page, {240, 180}, {240, 180});
  CDib24Bitmap frame(160, 120);
  const std::vector<DetectionEvent> events = {DetectionEvent::Motion(2)};
  sender.OnViewDrawn(kVisionCamera, frame, events);
  page.Set(0).transmitView = 0;
  // With transmission just switched off, this call sends RP_VIEW_STOPPED once in place of the
  // view, and the detections still follow. The next call sends detections alone.
  sender.OnViewDrawn(kVisionCamera, frame, events);
  sender.OnViewDrawn(kVisionCamera, frame, {});
  sender.OnViewDrawn(kObstacleCamera, frame, {});  // the obstacle set does not transmit
  link = nullptr;                                   // no controller: nothing at all
  sender.OnViewDrawn(kVisionCamera, frame, events);
  std::vector<std::uint32_t> types;
  for (const auto& packet : sink.packets) types.push_back(packet.type);
  // The first call gives the view and its detections, the second the stop and detections, the
  // third an empty detection list. The obstacle call and the one without a link add nothing.
  EXPECT_EQ(types, (std::vector<std::uint32_t>{RP_VIEW_RAW, RP_DETECTIONS, RP_VIEW_STOPPED, RP_DETECTIONS,
                                               RP_DETECTIONS}));
  EXPECT_EQ(sink.packets[1].data.size(), 48u);
  EXPECT_TRUE(sink.packets[4].data.empty());  // a frame without events sends an empty list
}

}  // namespace
}  // namespace orvo::app
