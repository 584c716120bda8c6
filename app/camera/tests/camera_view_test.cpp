/*
 * Pins down the exact primitives drawn over a view and the byte layout of detection events.
 * DetectionOverlay walks the events in order and appends lines or rectangles according to the two
 * display settings. DrawDetectionEvent does this for a single event. Expected coordinates are
 * written out because the order and the rounding are part of what is checked.
 */
#include "app/camera/camera_view.h"

#include <gtest/gtest.h>

namespace orvo::app {
namespace {

using Kind = ViewPrimitive::Kind;

DetectionEvent Box(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
  DetectionEvent event = DetectionEvent::Object(0, 10, 20);
  const int corners[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
  // Corner i takes words 4 + 2i and 5 + 2i, x before y.
  for (int i = 0; i < 8; ++i) event.words[static_cast<std::size_t>(4 + i)] = corners[i];
  return event;
}

TEST(CameraViewTest, OverlayPrimitives) {
  const DetectionEvent object = Box(10, 10, 50, 10, 50, 40, 10, 40);
  const DetectionEvent colour = DetectionEvent::Color(2, {5, 30, 25, 12, 15, 21});
  const DetectionEvent motion = DetectionEvent::Motion(1);
  // The four edges start with the closing one, from corner 3 to corner 0. The last two lines are
  // the cross, 5 pixels to each side of the centre (30,25).
  const std::vector<ViewPrimitive> outline = {
      {Kind::Line, 10, 40, 10, 10, kOutlineColour}, {Kind::Line, 10, 10, 50, 10, kOutlineColour},
      {Kind::Line, 50, 10, 50, 40, kOutlineColour}, {Kind::Line, 50, 40, 10, 40, kOutlineColour},
      {Kind::Line, 25, 25, 35, 25, kOutlineColour}, {Kind::Line, 30, 20, 30, 30, kOutlineColour}};
  // The first four colour values are the box's two corners and the last two its centre: (15,21)
  // gives arms from 10 to 20 and from 16 to 26.
  const std::vector<ViewPrimitive> box = {{Kind::Rectangle, 5, 30, 25, 12, kColorBoxColour},
                                          {Kind::Line, 10, 21, 20, 21, kColorBoxColour},
                                          {Kind::Line, 15, 16, 15, 26, kColorBoxColour}};
  struct Case {
    const char* what;
    int objects, colours;
    std::vector<ViewPrimitive> expected;
  };
  std::vector<ViewPrimitive> both = outline;
  both.insert(both.end(), box.begin(), box.end());
  const std::vector<Case> cases = {
      {"both shown", 1, 1, both},
      {"outlines only", 1, 0, outline},
      {"boxes only", 0, 1, box},
      {"both settings off", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SightSettings sight;
    sight.displayMatches = c.objects;
    sight.colorDisplayMatches = c.colours;
    // The motion event has no place in the picture and must draw nothing under any setting.
    const std::vector<DetectionEvent> events = {object, motion, colour};
    EXPECT_EQ(DetectionOverlay(events, sight), c.expected);
  }
}

TEST(CameraViewTest, CrossHalvesTruncateTowardZero) {
  std::vector<ViewPrimitive> out;
  DrawDetectionEvent(out, Box(11, 11, 0, 0, 0, 0, 0, 0), SightSettings{});
  // Midpoint of corners 0 (11,11) and 2 (0,0): 11 + (-11)/2 = 11 - 5 = 6.
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[4], (ViewPrimitive{Kind::Line, 1, 6, 11, 6, kOutlineColour}));
}

TEST(DetectionEventTest, FortyEightBytesLittleEndianEach) {
  const std::vector<DetectionEvent> events = {DetectionEvent::Motion(-1), Box(1, 2, 3, 4, 5, 6, 7, 8)};
  const std::vector<std::uint8_t> bytes = EncodeDetections(events);
  ASSERT_EQ(bytes.size(), 96u);
  // The event type comes first, then the index in bytes 4 to 7. An index of -1 is stored as four
  // 0xFF bytes, so negative numbers must survive the round trip.
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[4], 0xFF);
  EXPECT_EQ(bytes[7], 0xFF);
  EXPECT_EQ(bytes[48 + 16], 1);  // corner 0 x
  std::vector<DetectionEvent> decoded;
  ASSERT_TRUE(DecodeDetections(bytes, &decoded));
  EXPECT_EQ(decoded, events);
  // A length that is no multiple of 48 is refused; 47 is one byte short of a single event.
  EXPECT_FALSE(DecodeDetections(std::span(bytes).first(47), &decoded));
}

}  // namespace
}  // namespace orvo::app
