#include "sim/world/tests/vision_loop.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/camera/detection_lines.h"
#include "app/main_window/main_window_layout.h"
#include "app/objects/distance_unit.h"
#include "behaviors/behavior_motion_defaults.h"
#include "behaviors/distance_unit.h"
#include "behaviors/tests/behavior_test_support.h"
#include "sim/world/camera_model.h"

namespace orvo::sim::world::testing {

// The vision pass's colour blobs to the motion action (the motion action's UpdateColorTarget
// is the program's colour tracker sink).
class VisionLoop::ColorFeed final : public app::ColorTrackerSink {
 public:
  explicit ColorFeed(VisionLoop& loop) : m_loop(loop) {}
  void UpdateColorTarget(vision::ColorRef colour, const std::vector<vision::ColorBlob>& blobs,
                         int frameWidth) override {
    ++m_loop.m_colorSightings;
    m_loop.Motion().UpdateColorTarget(static_cast<int>(colour), blobs, frameWidth);
  }

 private:
  VisionLoop& m_loop;
};

// The vision pass's frames to the collision detector, as the program's camera side hands them.
class VisionLoop::CollisionFeed final : public app::CollisionFrameSink {
 public:
  explicit CollisionFeed(robot::BumpDetector& detector) : m_detector(detector) {}
  bool IsEnabled() const override { return m_detector.IsEnabled(); }
  void AddFrame(const app::CDib24Bitmap& frame) override {
    // The detector only reads the frame.
    m_detector.AddFrame({const_cast<std::uint8_t*>(frame.Bits()), frame.Width(), frame.Height(), frame.RowBytes()});
  }

 private:
  robot::BumpDetector& m_detector;
};

namespace {

// No capture devices: the vision camera opens blank, and the loop hands it its pictures.
std::vector<app::CaptureDeviceName> NoCameras() { return {}; }

void CopyPicture(const RgbImage& picture, app::CDib24Bitmap& frame) {
  if (frame.Width() != picture.width || frame.Height() != picture.height) frame.Create(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* out = frame.TopRow(y);
    const std::uint8_t* in = picture.Pixel(0, y);
    for (int x = 0; x < picture.width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
}

}  // namespace

VisionLoopOptions VisionLoop::WithCollisions(VisionLoopOptions options, robot::BumpDetector& detector) {
  options.room.collisionSensor = &detector;
  return options;
}

VisionLoop::VisionLoop(VisionLoopOptions options)
    : m_options(WithCollisions(std::move(options), m_collisions)),
      m_rig(m_options.room),
      m_camera(NoCameras),
      m_controls(app::MainWindowLayout()),
      m_colorFeed(std::make_unique<ColorFeed>(*this)),
      m_collisionFeed(std::make_unique<CollisionFeed>(m_collisions)) {
  if (!m_rig.Ready()) {
    m_error = m_rig.Error().empty() ? "the room could not be made" : m_rig.Error();
    return;
  }
  m_collisions.AttachRobot(&m_rig.Robot().Robot());
  ::mkdir(m_folder.File("objects").c_str(), 0755);
  app::CameraVisionEnvironment cameras = m_camera.Environment();
  cameras.colorTracker = m_colorFeed.get();
  cameras.collision = m_collisionFeed.get();
  m_vision = std::make_unique<app::CLiveVision>(app::LiveVisionEnvironment{
      m_controls, m_camera.m_prompts, m_folder.Path() + "/", ENGINE_FOLDER, nullptr, [] {}, [] { return true; },
      [] {}, cameras, nullptr});
  m_vision->LoadEngineAndOpenCameras(false);
  if (!m_vision->Recognition().IsLoaded()) {
    m_error = "the recognition engine could not be loaded";
    return;
  }
  // As the camera would have opened: the picture size, its recognition band, recognition
  // required while behaviours run.
  m_vision->Recognition().SetVisionFrameWidth(m_options.frameWidth);
  Cameras().UpdateRecognitionBand(m_options.frameHeight);
  Cameras().SetRecognitionRequired(true);
  m_vision->Frames()->Environment().matchDetections = [this](std::span<const app::DetectionEvent> events) {
    FeedObjects(events);
  };

  behaviors::MotionActionParts parts;
  parts.robot = &m_rig.Robot().Robot();
  parts.objectTracker = &m_rig.Robot().Objects();
  parts.colorTracker = &m_rig.Robot().Colors();
  parts.collisions = &m_collisions;
  m_motion = std::make_unique<behaviors::CMotionAction>(m_owner, m_drivePage, parts);
  // Recognised objects outside a behaviour motion (the errand's feed, as the program wires it).
  m_errandFeed = std::make_unique<app::CCameraFeeds>(nullptr, m_motion.get(), &m_rig.Robot().Objects());
  m_vision->Frames()->Environment().objectSighted = [this](const app::ObjectSighting& sighting, int frameWidth) {
    m_errandFeed->OnObjectSighted(sighting, frameWidth);
  };
  // New records take their motion settings from this robot core, as the program's do from its.
  behaviors::SetBehaviorMotionDefaultsSource([this] {
    return behaviors::ReadBehaviorMotionDefaults(m_rig.Robot().Robot(), behaviors::DetectorDefaults{});
  });
  m_nextFrameMs = m_rig.Robot().Clock().NowMs();
}

VisionLoop::~VisionLoop() {
  behaviors::SetBehaviorMotionDefaultsSource(&behaviors::testing::StartMotionDefaults);
  m_vision.reset();
  m_errandFeed.reset();
  m_motion.reset();
  m_collisions.AttachRobot(nullptr);
}

bool VisionLoop::AddObject(const std::string& imageFile, const std::string& name, float distanceCm) {
  return m_vision->AddObjectFromFile(imageFile, name, distanceCm, app::kCentimeters);
}

void VisionLoop::AddColorTarget(vision::ColorRef colour, int minPixels, int tolerance) {
  std::lock_guard lock(Cameras().ColorTargetLock());
  Cameras().ColorTargets().push_back({colour, minPixels, tolerance, static_cast<int>(Cameras().ColorTargets().size())});
}

int VisionLoop::StartMotion(const behaviors::CBehavior& record) {
  return m_motion->StartBehaviorMotion(record, m_options.frameWidth, m_options.frameHeight);
}

bool VisionLoop::RunUntilDone(std::uint32_t maxMs) {
  const std::uint64_t end = m_rig.Robot().Clock().NowMs() + maxMs;
  while (m_rig.Robot().Clock().NowMs() < end) {
    Step();
    if (m_motion->IsDone()) return true;
  }
  return false;
}

void VisionLoop::Step() {
  m_rig.Step();
  if (m_rig.Robot().Clock().NowMs() >= m_nextFrameMs) {
    m_nextFrameMs += m_options.framePeriodMs;
    VisionPass();
  }
}

void VisionLoop::VisionPass() {
  RgbImage picture = m_rig.Picture(VisionCameraMount(), m_options.frameWidth, m_options.frameHeight,
                                   static_cast<std::uint64_t>(m_frames));
  if (m_filter) m_filter(picture);
  CopyPicture(picture, m_frame);
  ++m_frames;
  // The frame message is handled at once: the test thread is the dispatcher's GUI thread.
  Cameras().ProcessVisionFrame({}, m_frame, m_working);
}

// The run engine's feed of the motion action from a vision frame: every object event whose
// library entry exists, with the outline's centre column and the estimated distance in
// centimetres.
void VisionLoop::FeedObjects(std::span<const app::DetectionEvent> events) {
  const app::CObjectLibrary& library = m_vision->Library();
  for (const app::DetectionEvent& event : events) {
    if (event.Type() != app::kDetectObject) continue;
    const int index = library.Count() - event.Index() - 1;
    const app::CObjectLibraryEntry* entry = index >= 0 && index < library.Count() ? library.GetEntry(index) : nullptr;
    if (entry == nullptr) continue;
    const app::ObjectEventGeometry geometry = app::GeometryOf(event);
    const float estimate = m_vision->Recognition().EstimateObjectDistance(
        entry, static_cast<int>(std::min<std::int64_t>(geometry.squaredDiagonal, INT_MAX)));
    const double distance = behaviors::DistanceToCentimeters(estimate, entry->m_distanceUnit, 0.0);
    ++m_objectSightings;
    m_lastObjectSightingMs = m_rig.Robot().Clock().NowMs();
    m_motion->UpdateObjectTarget(entry->m_name.c_str(), static_cast<int>(geometry.centreX), m_frame.Width(),
                                 distance);
  }
}

double FillDistance(double widthCm) { return widthCm / 2 / std::tan(VisionCameraMount().fieldOfView / 2); }

double DistanceTo(const Pose& pose, double x, double y) { return std::hypot(x - pose.x, y - pose.y); }

double BearingTo(const Pose& pose, double x, double y) {
  const double bearing = std::atan2(y - pose.y, x - pose.x) - pose.theta;
  return std::remainder(bearing, 2.0 * M_PI);
}

}  // namespace orvo::sim::world::testing
