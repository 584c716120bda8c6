/*
 * Checks what becomes of detection results on the GUI side: the list lines, the sightings for the
 * trackers and the drawings handed to the view sink. The first two tests call the free functions
 * directly on a two-entry library. The last builds CCameraFrames over the fixture's dispatcher and
 * sends it window messages, then reads the recorded controls, sightings and views. An estimate
 * that returns the squared diagonal makes the expected distances easy to work out by hand.
 */
#include "app/camera/camera_frames.h"

#include <gtest/gtest.h>

#include "app/camera/tests/camera_fixture.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/main_window_layout.h"
#include "app/objects/distance_unit.h"
#include "app/tests/recording_control_host.h"

namespace orvo::app {
namespace {

using platform::GuiMessage;
using platform::MessageKind;

// Sets corners 0 and 2 only: words from 4 on hold x and y in turn, so corner 0 is in words 4 and 5
// and corner 2 in words 8 and 9. These opposite corners are enough for the centre and the
// diagonal.
DetectionEvent Outline(int tag, int matched, int total, int x0, int y0, int x2, int y2) {
  DetectionEvent event = DetectionEvent::Object(tag, matched, total);
  event.words[4] = x0;
  event.words[5] = y0;
  event.words[8] = x2;
  event.words[9] = y2;
  return event;
}

// Keeps the drawings in the order they were shown, so a test can check both how many came and for
// which camera.
class RecordingViews final : public CameraViewSink {
 public:
  void ShowCameraView(int camera, CameraViewDrawing drawing) override {
    shown.emplace_back(camera, std::move(drawing));
  }
  std::vector<std::pair<int, CameraViewDrawing>> shown;
};

class CameraFramesTest : public ::testing::Test {
 protected:
  CameraFramesTest() {
    // The library lists the newest entry first: tag 0 is the oldest ("Can"), tag 1 "Box".
    for (const auto& [name, distance] : {std::pair{"Can", 50.0f}, std::pair{"Box", 0.0f}}) {
      auto entry = std::make_unique<CObjectLibraryEntry>();
      entry->m_name = name;
      // Box gets a distance of 0, for which Estimate returns 0. It therefore serves as the entry
      // whose line has no distance part.
      entry->m_distance = distance;
      entry->m_distanceUnit = kCentimeters;
      m_library.AddEntry(std::move(entry));
    }
  }
  // A distance estimate that reports the squared diagonal it was given (0: none).
  static float Estimate(const CObjectLibraryEntry* entry, int squaredDiagonal) {
    return entry->m_distance == 0.0f ? 0.0f : static_cast<float>(squaredDiagonal);
  }

  // The fixture lists no cameras, so these tests do not depend on the machine's devices. It and
  // the controls come before m_library, which is built from them.
  testing::CameraFixture m_fixture{[] { return std::vector<CaptureDeviceName>{}; }};
  testing::RecordingControlHost m_controls{MainWindowLayout()};
  CObjectLibrary m_library{m_controls, m_fixture.m_prompts, m_fixture.m_dir.Path() + "/"};
};

TEST_F(CameraFramesTest, DetectionListLines) {
  struct Case {
    const char* what;
    DetectionEvent event;
    std::optional<std::string> line;
  };
  // For corners (10,10) and (50,40) the centre is (30,25), the squared diagonal 40 * 40 + 30 * 30
  // = 2500, and 12 of 40 is 30 %. With two entries, tag 2 gives index 2 - 2 - 1 = -1 and tag -1
  // gives 2 + 1 - 1 = 2, one past the end; neither may produce a line.
  const std::vector<Case> cases = {
      {"with a distance", Outline(0, 12, 40, 10, 10, 50, 40), "Can (12/40 30%) (30,25,2500.0 Centimeters)"},
      {"without a distance", Outline(1, 5, 10, 10, 10, 50, 40), "Box (5/10 50%) (30,25)"},
      {"a total of 0 and a zero diagonal", Outline(0, 3, 0, 7, 8, 7, 8), "Can (3/0 0%) (7,8)"},
      {"far corners stay in 64 bits", Outline(1, 1, 1, -2000000000, 0, 2000000000, 0), "Box (1/1 100%) (0,0)"},
      {"an entry that is gone", Outline(2, 1, 1, 0, 0, 1, 1), std::nullopt},
      {"a negative tag", Outline(-1, 1, 1, 0, 0, 1, 1), std::nullopt},
      {"colour events have no line", DetectionEvent::Color(1, {1, 2, 3, 4, 5, 6}), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DetectionListLine(c.event, m_library, Estimate), c.line);
  }
}

TEST_F(CameraFramesTest, SightingDistancesInCentimeters) {
  struct Case {
    int unit;
    double centimeters;
  };
  // The outline from (10,10) to (11,11) has a squared diagonal of 1 + 1 = 2, so the estimate is 2
  // in whatever unit the entry has: 2 feet are 60.96 cm, 2 inches 5.08 cm. Degrees and the unknown
  // unit 99 are no lengths and give 0.
  for (const Case c : {Case{kFeet, 60.96}, Case{kInches, 5.08}, Case{kMeters, 200.0}, Case{kCentimeters, 2.0},
                       Case{kDegrees, 0.0}, Case{99, 0.0}}) {
    SCOPED_TRACE(c.unit);
    m_library.GetEntry(1)->m_distanceUnit = c.unit;  // "Can", tag 0
    const auto sighting = ObjectSightingOf(Outline(0, 12, 40, 10, 10, 11, 11), m_library, Estimate);
    ASSERT_TRUE(sighting.has_value());
    EXPECT_EQ(sighting->name, "Can");
    EXPECT_NEAR(sighting->distanceCm, c.centimeters, 1e-9);
  }
  EXPECT_FALSE(ObjectSightingOf(Outline(2, 1, 1, 0, 0, 1, 1), m_library, Estimate).has_value());
  EXPECT_FALSE(ObjectSightingOf(DetectionEvent::Motion(0), m_library, Estimate).has_value());
}

TEST_F(CameraFramesTest, VisionFrameRefillsTheListAndDrawsTheView) {
  RecordingViews views;
  CCameraVision cameras(m_fixture.Environment());
  std::vector<std::size_t> matched;
  std::vector<std::pair<std::string, double>> sighted;
  CCameraFrames frames(CameraFramesEnvironment{m_fixture.m_dispatcher, m_controls, cameras, m_library,
                                               m_fixture.m_sight.Settings(), Estimate, &views,
                                               [&](std::span<const DetectionEvent> events) {
                                                 matched.push_back(events.size());
                                               },
                                               nullptr, nullptr, nullptr,
                                               [&](const ObjectSighting& sighting, int width) {
                                                 EXPECT_EQ(sighting.centreX, 30);
                                                 EXPECT_EQ(width, 320);
                                                 sighted.emplace_back(sighting.name, sighting.distanceCm);
                                               }});
  // A line left from an earlier frame. The count of 2 further down proves that the list is emptied
  // before it is filled, since otherwise it would be 3.
  m_controls.AddItem(ids::kDetectionList, "old line");
  GuiMessage message(MessageKind::WM_VISION_FRAME);
  auto payload = std::make_unique<DetectionsPayload>();
  // The motion event stands between the two objects to show that it is skipped without ending the
  // pass. It adds no line and no sighting, yet it is among the 3 events the span callback
  // receives.
  payload->events = {Outline(1, 5, 10, 10, 10, 50, 40), DetectionEvent::Motion(3), Outline(0, 12, 40, 10, 10, 50, 40)};
  payload->frameWidth = 320;
  message.payload = std::move(payload);
  // Send returns after the handler has run, so the controls and records can be checked at once
  // without pumping the loop.
  EXPECT_EQ(m_fixture.m_dispatcher.Send(std::move(message)), 0);
  ASSERT_EQ(m_controls.ItemCount(ids::kDetectionList), 2);
  EXPECT_EQ(m_controls.ItemText(ids::kDetectionList, 0), "Box (5/10 50%) (30,25)");
  EXPECT_EQ(m_controls.ItemText(ids::kDetectionList, 1), "Can (12/40 30%) (30,25,2500.0 Centimeters)");
  EXPECT_EQ(matched, std::vector<std::size_t>{3});
  // Every recognised object reaches the trackers' feed, in list order, the motion event not.
  EXPECT_EQ(sighted, (std::vector<std::pair<std::string, double>>{{"Box", 0.0}, {"Can", 2500.0}}));
  ASSERT_EQ(views.shown.size(), 1u);
  EXPECT_EQ(views.shown[0].first, kVisionCamera);
  EXPECT_EQ(views.shown[0].second.overlay.size(), 12u);  // two outlines with their crosses

  // The obstacle view has no overlay; a snapshot goes to its handler as the copy it came in.
  EXPECT_EQ(m_fixture.m_dispatcher.Send(GuiMessage(MessageKind::WM_OBSTACLE_FRAME)), 0);
  ASSERT_EQ(views.shown.size(), 2u);
  EXPECT_EQ(views.shown[1].first, kObstacleCamera);
  EXPECT_TRUE(views.shown[1].second.overlay.empty());
}

}  // namespace
}  // namespace orvo::app
