/*
 * Exercises CCameraVision from opening a camera to closing it. The opening tests check how the
 * settings and prompts react to what the driver offers. The detection tests call the detectors or
 * ProcessVisionFrame directly on painted frames, without a capture. The thread tests run the
 * vision thread on a synthetic camera while the test acts as the GUI thread: frame and snapshot
 * messages block the vision thread until the test pumps the dispatcher, so a test that waits for
 * frames has to keep pumping.
 */
#include "app/camera/camera_vision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "app/camera/tests/camera_fixture.h"
#include "app/main_window/main_window_layout.h"
#include "app/objects/object_library.h"
#include "app/recognition/engine_image.h"
#include "app/recognition/object_recognition.h"
#include "app/tests/recording_control_host.h"

namespace orvo::app {
namespace {

using platform::GuiMessage;
using platform::MessageKind;
using testing::CameraFixture;
using testing::Fill;
using testing::LoadFrame;
using testing::ScopedEnv;

using testing::SyntheticCameras;

// Records how many blobs came with each call and not the blobs themselves, which are checked
// through the events.
class RecordingTracker final : public ColorTrackerSink {
 public:
  void UpdateColorTarget(vision::ColorRef colour, const std::vector<vision::ColorBlob>& blobs, int width) override {
    calls.push_back({colour, blobs.size(), width});
  }
  struct Call {
    vision::ColorRef colour;
    std::size_t blobs;
    int width;
  };
  std::vector<Call> calls;
};

// --- Opening ---

TEST(OpenCameraTest, ResolutionAndCameraRules) {
  struct Case {
    const char* what;
    const char* cameraOptions;
    int preset;
    const char* name;  // nullptr: the first camera
    std::vector<std::string> texts;
    int presetAfter, widthAfter, heightAfter;
    const char* savedLine;  // a line the settings file must hold afterwards (nullptr: none)
  };
  // Preset 5 asks for 160 x 120. When the driver offers only 320 x 240, the preset becomes 7 and
  // the size obtained goes into the custom width and height. Preset 0 asks for nothing, so the
  // same driver size causes no prompt and no change. A missing named camera resets the set to the
  // default camera.
  const std::vector<Case> cases = {
      {"the driver changes the size", "sizes=320x240", 5, nullptr,
       {"Your requested camera resolution of 160 x 120,\nwas changed to 320 x 240 by the camera's driver.\n"
        "Your settings have been adjusted to reflect these values."},
       7, 320, 240, "CameraResolutionPreset=7"},
      {"the size as asked", "sizes=160x120", 5, nullptr, {}, 5, 160, 120, nullptr},
      {"preset 0 asks for no size", "sizes=320x240", 0, nullptr, {}, 0, 320, 240, nullptr},
      {"a named camera that is gone", "sizes=160x120", 5, "Old camera",
       {"Can't find camera named 'Old camera'.\nUsing the default camera, currently '%FIRST%', instead.\n"
        "Your settings have been adjusted to reflect this change."},
       5, 160, 120, "CameraUseSpecifc=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the fixture is built and restored after it is gone, so the camera keeps the same
    // options throughout the case.
    ScopedEnv camera("ORVO_SYNTHETIC_CAMERA", c.cameraOptions);
    CameraFixture fixture(SyntheticCameras);
    CCameraVision vision(fixture.Environment());
    CameraSettings& set = fixture.m_page.Set(0);
    set.resolutionPreset = c.preset;
    if (c.name != nullptr) {
      set.useSpecific = 1;
      set.name = c.name;
    }
    // The names must be enumerated first: the expected text below takes the first of them, and the
    // count makes sure that only the synthetic camera is in play.
    ASSERT_EQ(fixture.m_page.EnumerateCameras(), 1);
    CVideoCapture capture;
    CDib24Bitmap frame;
    ASSERT_TRUE(vision.OpenCamera(capture, 0, frame, true, true));
    std::vector<std::string> expected;
    for (std::string text : c.texts) {
      // The synthetic camera's display name is known only at run time, so it is put into the
      // expected text here.
      if (const auto at = text.find("%FIRST%"); at != std::string::npos) {
        text.replace(at, 7, fixture.m_page.CameraNames().front());
      }
      expected.push_back(text);
    }
    EXPECT_EQ(fixture.m_prompts.Texts(), expected);
    EXPECT_EQ(set.resolutionPreset, c.presetAfter);
    EXPECT_EQ(frame.Width(), c.widthAfter);
    EXPECT_EQ(frame.Height(), c.heightAfter);
    if (c.presetAfter == 7) {
      EXPECT_EQ(set.customWidth, c.widthAfter);
      EXPECT_EQ(set.customHeight, c.heightAfter);
    }
    if (c.name != nullptr) {
      EXPECT_EQ(set.useSpecific, 0);
      EXPECT_EQ(set.name, "");
    }
    // The adjusted settings must reach the file and not just memory, or the same prompt would come
    // back at the next start.
    if (c.savedLine != nullptr) {
      EXPECT_NE(fixture.SettingsText().find(c.savedLine), std::string::npos);
    }
    capture.resetDevice();
  }
}

TEST(OpenCameraTest, NoCameraOrAnUnopenableOneLeavesABlankFrame) {
  {
    // With no device at all the prompt differs from the one for a device that fails to open, but
    // both leave a frame of 320 x 240 to draw and no running thread.
    CameraFixture fixture([] { return std::vector<CaptureDeviceName>{}; });
    CCameraVision vision(fixture.Environment());
    vision.OpenVisionCamera(true);
    EXPECT_EQ(fixture.m_prompts.Texts(), std::vector<std::string>{"Warning: no cameras found."});
    EXPECT_EQ(vision.VisionFrame().Width(), 320);
    EXPECT_EQ(vision.VisionFrame().Height(), 240);
    EXPECT_FALSE(vision.VisionThreadRunning());
    // Refused because no vision thread is running to take the frame.
    EXPECT_FALSE(vision.RequestCalibrationFrame());
  }
  {
    CameraFixture fixture([] { return std::vector<CaptureDeviceName>{{"Gone", "no-such-device"}}; });
    CCameraVision vision(fixture.Environment());
    vision.OpenVisionCamera(false);
    EXPECT_EQ(fixture.m_prompts.Texts(), std::vector<std::string>{"Error opening camera."});
    EXPECT_EQ(vision.VisionFrame().Width(), 320);
    EXPECT_FALSE(vision.VisionThreadRunning());
  }
}

TEST(OpenCameraTest, SeparateObstacleCameraOnlyForAnotherDevice) {
  CameraFixture fixture([] {
    // The devices do not exist, so the decision has to come from the names alone. The first and
    // third differ only in case and count as the same device.
    return std::vector<CaptureDeviceName>{{"Cam", "dev-a"}, {"Cam", "DEV-B"}, {"Other", "Dev-A"}};
  });
  CCameraVision vision(fixture.Environment());
  fixture.m_page.EnumerateCameras();
  EXPECT_EQ(fixture.m_page.CameraNames(), (std::vector<std::string>{"Cam", "Cam #2", "Other"}));
  vision.CheckSeparateObstacleCamera();
  EXPECT_FALSE(vision.SeparateObstacleCamera());  // both sets use the first camera
  fixture.m_page.Set(1).useSpecific = 1;
  fixture.m_page.Set(1).name = "Cam #2";
  // The check does not follow the settings by itself: it has to be called again after each change
  // for SeparateObstacleCamera to be up to date.
  vision.CheckSeparateObstacleCamera();
  EXPECT_TRUE(vision.SeparateObstacleCamera());
  fixture.m_page.Set(1).name = "Other";  // the same device name but for case
  vision.CheckSeparateObstacleCamera();
  EXPECT_FALSE(vision.SeparateObstacleCamera());
}

// --- Detection ---

class DetectionTest : public ::testing::Test {
 protected:
  DetectionTest() {
    // Copies the events out, since the payload belongs to the message and goes with it. A message
    // without a payload is recorded as an empty frame, so the number of entries is the number of
    // frame messages.
    m_fixture.m_dispatcher.SetHandler(MessageKind::WM_VISION_FRAME, [this](GuiMessage& message) -> std::intptr_t {
      auto* payload = message.PayloadAs<DetectionsPayload>();
      m_frames.push_back(payload != nullptr ? payload->events : std::vector<DetectionEvent>{});
      return 0;
    });
  }
  // A component whose vision thread runs the obstacle detector (no separate obstacle camera).
  CCameraVision& WithObstacleAvoidance(vision::ObstacleDetector& obstacle) {
    // The environment is moved into the component, so the detector has to be entered before that.
    // The detector is held by pointer and must outlive the frames processed with it.
    CameraVisionEnvironment environment = m_fixture.Environment();
    environment.obstacleDetector = &obstacle;
    m_fixture.m_avoidanceOn = true;
    m_vision = std::make_unique<CCameraVision>(std::move(environment));
    return *m_vision;
  }
  // Declared before m_vision so that it is destroyed after it; the component holds references into
  // the fixture.
  CameraFixture m_fixture{[] { return std::vector<CaptureDeviceName>{}; }};
  std::vector<std::vector<DetectionEvent>> m_frames;
  std::unique_ptr<CCameraVision> m_vision;
};

// Runs the detection tests against the real recognition engine, loaded anew for each test and
// reached by the component through m_fixture.m_engine.
class EngineTest : public DetectionTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_binding.Load(std::string(ENGINE_FOLDER) + "/liborvolib.so"));
    m_fixture.m_engine = &m_binding.Functions();
  }
  void TearDown() override {
    // TearDown also runs when the load in SetUp failed, and then there are no functions to call.
    // The pool must be freed before Unload, because the function that frees it lives in the
    // library.
    if (m_binding.IsLoaded()) m_binding.Functions().RecognizerFreePool(POOL_CALLER);
    m_binding.Unload();
  }
  // Teaches the engine one image. The engine image comes from the caller pool, which is emptied at
  // the end, so it must not be used after this call. The tag given here comes back as the Index()
  // of a detection event.
  void Train(const CDib24Bitmap& image, int tag) {
    const RecognizerFunctions& f = m_binding.Functions();
    // The engine takes rows before columns, so the height goes first.
    RecognizerImage* engineImage = f.RecognizerCreateImage(image.Height(), image.Width(), POOL_CALLER);
    FillEngineImage(image, *engineImage);
    engineImage->tag = tag;
    f.RecognizerAddModel(engineImage, 1);
    f.RecognizerFreePool(POOL_CALLER);
  }
  testing::ScriptedPrompts m_prompts;
  CRecognizerBinding m_binding{m_prompts, [] {}};
};

TEST_F(EngineTest, BandRowsAreTheFrameRowsFromTheTop) {
  CDib24Bitmap frame(160, 120);
  // Every row is painted in the grey value of its own number, so a pixel tells which frame row it
  // came from.
  for (int y = 0; y < 120; ++y) Fill(frame, 0, y, 160, y + 1, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y),
                                     static_cast<std::uint8_t>(y));
  struct Case {
    int widescreen, top, height;
  };
  // Widescreen keeps the middle 72 of 120 rows, from 24 to 95, and leaves out 24 at the top and 24
  // at the bottom. Without it the band is the whole frame.
  for (const Case c : {Case{1, 24, 72}, Case{0, 0, 120}}) {
    SCOPED_TRACE(c.widescreen);
    m_fixture.m_sight.Settings().useWidescreen = c.widescreen;
    CCameraVision vision(m_fixture.Environment());
    vision.UpdateRecognitionBand(120);
    EXPECT_EQ(vision.BandTop(), c.top);
    EXPECT_EQ(vision.BandHeight(), c.height);
    RecognizerImage* image = vision.MakeRecognizerImage(m_binding.Functions(), frame);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->rows, c.height);
    EXPECT_EQ(image->cols, 160);
    for (int r = 0; r < c.height; ++r) {
      // The engine image holds grey values times 128: with the band at 24, row 0 must read 128 *
      // 24 = 3072. The first and last columns are both checked, which also catches a shifted or
      // mirrored copy of the rows.
      ASSERT_EQ(image->pixels[r][0], 128 * (c.top + r)) << r;
      ASSERT_EQ(image->pixels[r][159], 128 * (c.top + r)) << r;
    }
    m_binding.Functions().RecognizerFreePool(POOL_CALLER);
  }
}

TEST_F(EngineTest, TrainedBoxIsOutlinedInTheScene) {
  Train(LoadFrame("images/box.png"), 0);
  CDib24Bitmap scene = LoadFrame("images/box_in_scene.png");
  ASSERT_EQ(scene.Width(), 512);
  // The box's corners under the homography fitted on the scene; the engine's pose is a
  // similarity, which cannot follow the scene's perspective: its top-left corner lies 12 px off.
  const double expected[4][2] = {{118.8, 160.9}, {284.2, 175.1}, {267.5, 297.9}, {89.6, 272.1}};
  const double tolerance[4] = {13.0, 6.0, 6.0, 6.0};
  for (const int widescreen : {0, 1}) {
    SCOPED_TRACE(widescreen);
    m_fixture.m_sight.Settings().useWidescreen = widescreen;
    CCameraVision vision(m_fixture.Environment());
    // The band depends on the frame's height and must be set before the engine image is made from
    // it.
    vision.UpdateRecognitionBand(scene.Height());
    std::vector<DetectionEvent> events;
    // The same expected corners serve both settings: with a band that starts below row 0, the
    // engine's rows have to be moved back into frame coordinates.
    vision.RecognizeObjects(m_binding.Functions(), vision.MakeRecognizerImage(m_binding.Functions(), scene), events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Type(), kDetectObject);
    EXPECT_EQ(events[0].Index(), 0);
    EXPECT_GT(events[0].Matched(), 5);
    EXPECT_GE(events[0].Total(), events[0].Matched());
    for (int corner = 0; corner < 4; ++corner) {
      EXPECT_LE(std::hypot(events[0].CornerX(corner) - expected[corner][0],
                           events[0].CornerY(corner) - expected[corner][1]),
                tolerance[corner])
          << "corner " << corner << " at " << events[0].CornerX(corner) << "," << events[0].CornerY(corner);
    }
  }
}

TEST_F(DetectionTest, ColourTargetsGiveOneEventPerBlob) {
  RecordingTracker tracker;
  CameraVisionEnvironment environment = m_fixture.Environment();
  environment.colorTracker = &tracker;
  CCameraVision vision(std::move(environment));
  CDib24Bitmap frame(160, 120);
  Fill(frame, 0, 0, 160, 120, 128, 128, 128);
  Fill(frame, 10, 10, 40, 40, 255, 0, 0);
  Fill(frame, 100, 60, 130, 90, 255, 0, 0);
  {
    // The vision thread reads the targets as well, so they are changed under this lock. The block
    // releases it before the detection starts.
    std::lock_guard lock(vision.ColorTargetLock());
    // The last value of a target is the index its event carries. The frame has two red squares and
    // nothing blue, so target 9 must stay silent.
    vision.ColorTargets() = {{vision::MakeColorRef(255, 0, 0), 50, 20, 7}, {vision::MakeColorRef(0, 0, 255), 50, 20, 9}};
  }
  std::vector<DetectionEvent> events;
  vision.DetectColors(frame, events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Type(), kDetectColor);
  EXPECT_EQ(events[0].Index(), 7);
  // Only the first blob of a target carries the target's index; further blobs are reported with
  // -1, so that one frame does not name the target twice.
  EXPECT_EQ(events[1].Index(), -1);
  const vision::ColorBlob first = events[0].Blob();
  const vision::ColorBlob second = events[1].Blob();
  // The order of the two blobs is left open. One of them must have its centre near column 25, the
  // middle of the square from 10 to 39.
  EXPECT_TRUE((first.cx > 20 && first.cx < 30) || (second.cx > 20 && second.cx < 30));
  ASSERT_EQ(tracker.calls.size(), 1u);  // only the colour that was found
  EXPECT_EQ(tracker.calls[0].colour, vision::MakeColorRef(255, 0, 0));
  EXPECT_EQ(tracker.calls[0].blobs, 2u);
  EXPECT_EQ(tracker.calls[0].width, 160);
}

TEST_F(DetectionTest, MotionTargetsFireWhenTheFrameChanges) {
  vision::MotionDetector detector;
  CameraVisionEnvironment environment = m_fixture.Environment();
  environment.motionDetector = &detector;
  CCameraVision vision(std::move(environment));
  // The second value is the share of the frame that must change, in percent, and the third the
  // index of the event.
  vision.MotionTargets() = {{30, 10, 4}, {30, 90, 5}};
  CDib24Bitmap frame(160, 120);
  Fill(frame, 0, 0, 160, 120, 40, 40, 40);
  std::vector<DetectionEvent> events;
  // The first frame can only become the reference for the next one.
  vision.DetectMotion(frame, events);
  EXPECT_TRUE(events.empty());  // one frame: nothing to compare
  // Repaints rows 0 to 59 of 120, exactly half the frame, with a jump of 180 grey levels.
  Fill(frame, 0, 0, 160, 60, 220, 220, 220);
  vision.DetectMotion(frame, events);
  ASSERT_EQ(events.size(), 1u);  // half the frame changed: 10 % yes, 90 % no
  EXPECT_EQ(events[0], DetectionEvent::Motion(4));
}

TEST_F(DetectionTest, AvoidingRobotSendsFramesWithoutEventsWhileDetectorsRun) {
  vision::ObstacleDetector obstacle;
  CCameraVision& vision = WithObstacleAvoidance(obstacle);
  vision.ColorTargets() = {{vision::MakeColorRef(255, 0, 0), 50, 20, 3}};
  CDib24Bitmap frame(160, 120), working;
  Fill(frame, 0, 0, 160, 120, 128, 128, 128);
  Fill(frame, 10, 10, 40, 40, 255, 0, 0);
  // ProcessVisionFrame draws into the frame it is given, so the untouched picture is kept for the
  // second pass and for the comparison at the end.
  const CDib24Bitmap before = frame;

  m_fixture.m_avoiding = true;
  // While the robot avoids an obstacle the frame message still goes out, but with an empty event
  // list.
  ASSERT_TRUE(vision.ProcessVisionFrame({}, frame, working));
  m_fixture.m_avoiding = false;
  // The assignment inside the call puts the clean picture back. Otherwise the detectors would work
  // on the drawing left by the first pass.
  ASSERT_TRUE(vision.ProcessVisionFrame({}, frame = before, working));
  ASSERT_EQ(m_frames.size(), 2u);
  EXPECT_TRUE(m_frames[0].empty());
  ASSERT_EQ(m_frames[1].size(), 1u);
  EXPECT_EQ(m_frames[1][0].Index(), 3);
  EXPECT_EQ(obstacle.FrameWidth(), 160);  // the detector saw the frames
  EXPECT_EQ(working, before);             // the colour detector saw the clean copy
}

TEST_F(DetectionTest, SnapshotAndCalibrationTravelAsCopies) {
  vision::ObstacleDetector obstacle;
  CCameraVision& vision = WithObstacleAvoidance(obstacle);
  std::vector<CDib24Bitmap> snapshots, calibrations;
  m_fixture.m_dispatcher.SetHandler(MessageKind::WM_SNAPSHOT_TAKEN, [&](GuiMessage& message) -> std::intptr_t {
    // The frame is copied because the payload ends with the message.
    snapshots.push_back(message.PayloadAs<FramePayload>()->frame);
    return 0;
  });
  m_fixture.m_dispatcher.SetHandler(MessageKind::WM_CALIBRATION_FRAME, [&](GuiMessage& message) -> std::intptr_t {
    calibrations.push_back(message.PayloadAs<FramePayload>()->frame);
    return 0;
  });
  // A snapshot asked for during the frame message, with the overlay drawn and no clean copy,
  // waits for the next frame.
  m_fixture.m_dispatcher.SetHandler(MessageKind::WM_VISION_FRAME, [&](GuiMessage&) -> std::intptr_t {
    // Adding an empty list merely counts the message, and the new list is empty by construction.
    // The size test is what limits the request to the first frame.
    if (m_frames.emplace_back().empty() && m_frames.size() == 1) vision.RequestSnapshot();
    return 0;
  });
  CDib24Bitmap frame(160, 120), working;
  Fill(frame, 0, 0, 160, 120, 90, 120, 60);
  const CDib24Bitmap clean = frame;
  ASSERT_TRUE(vision.ProcessVisionFrame({}, frame, working));
  EXPECT_TRUE(snapshots.empty());
  // The first pass drew the obstacle profiles into the frame, so it is made clean again before the
  // next.
  frame = clean;
  ASSERT_TRUE(vision.ProcessVisionFrame({}, frame, working));
  // The snapshot is already here without any pumping: it is delivered during ProcessVisionFrame,
  // unlike the calibration frame below.
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0], clean);  // no obstacle profiles in it
  EXPECT_NE(frame, clean);         // while the frame itself carries them
  vision.StartVisionThread();      // no capture open: the thread only makes calibration possible
  EXPECT_TRUE(vision.RequestCalibrationFrame());
  // The thread is stopped before the test calls ProcessVisionFrame itself, so that the two do not
  // work at the same time. The request made above outlives the stop.
  vision.StopVisionThread();
  frame = clean;
  ASSERT_TRUE(vision.ProcessVisionFrame({}, frame, working));
  // Calibration frames are posted rather than sent, so they arrive only when the loop is pumped.
  m_fixture.m_dispatcher.PumpMessages();
  ASSERT_EQ(calibrations.size(), 1u);
  EXPECT_EQ(calibrations[0], clean);
}

// --- Threads against the GUI thread ---

class CameraThreadTest : public ::testing::Test {
 protected:
  // Comes before m_fixture, so the variable is set before the fixture is built and is restored
  // after the fixture is gone.
  ScopedEnv m_camera{"ORVO_SYNTHETIC_CAMERA", "sizes=160x120;realtime=0"};
  CameraFixture m_fixture{SyntheticCameras};

  // The vision camera with the recognition engine over an object library in the test's folder.
  struct RecognisingCamera {
    explicit RecognisingCamera(CameraFixture& f)
        : vision(f.Environment()),
          controls(MainWindowLayout()),
          library(controls, f.m_prompts, f.m_dir.Path() + "/"),
          recognition(RecognitionEnvironment{f.m_prompts, library, nullptr, &vision, ENGINE_FOLDER,
                                             f.m_dir.File("orvolib.bin"), [] {}, [] { return true; },
                                             nullptr, nullptr, nullptr}) {}
    // The order matters: the library is built on the controls, and the recognition on the library
    // and the camera. Destruction runs the other way, so the recognition goes first.
    CCameraVision vision;
    testing::RecordingControlHost controls;
    CObjectLibrary library;
    CObjectRecognition recognition;
  };
};

TEST_F(CameraThreadTest, StopWhileTheThreadWaitsInItsMessages) {
  CCameraVision vision(m_fixture.Environment());
  int frames = 0, snapshots = 0;
  bool stopFlagSeen = false;
  m_fixture.m_dispatcher.SetHandler(MessageKind::WM_VISION_FRAME, [&](GuiMessage&) -> std::intptr_t {
    // Handlers run in the test's own thread while it pumps, so these counters need no lock.
    ++frames;
    stopFlagSeen = stopFlagSeen || vision.VisionStopRequested();
    return 0;
  });
  m_fixture.m_dispatcher.SetHandler(MessageKind::WM_SNAPSHOT_TAKEN, [&](GuiMessage& message) -> std::intptr_t {
    EXPECT_EQ(message.PayloadAs<FramePayload>()->frame.Width(), 160);
    ++snapshots;
    return 0;
  });
  vision.OpenVisionCamera(true);
  ASSERT_TRUE(m_fixture.m_prompts.Texts().empty());
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(vision.VisionThreadRunning());
    // Waiting for two more frames in each round shows that the restarted thread really delivers
    // again before it is stopped once more.
    const int before = frames;
    while (frames < before + 2) m_fixture.m_dispatcher.WaitAndPump(std::chrono::milliseconds(50));
    {
      std::lock_guard lock(vision.ColorTargetLock());
      // Rounds give 0, 1, 2, 0 and 1 colour targets. Assigning may move the vector's storage while
      // the thread is going through it, hence the lock.
      vision.ColorTargets().assign(static_cast<std::size_t>(round % 3), ColorTarget{vision::MakeColorRef(255, 0, 0), 20, 20, round});
    }
    {
      std::lock_guard lock(vision.MotionTargetLock());
      vision.MotionTargets().assign(static_cast<std::size_t>(round % 2), MotionTarget{30, 10, round});
    }
    // A snapshot in every other round varies the message in which the stop finds the thread.
    if (round % 2 == 0) vision.RequestSnapshot();
    vision.RequestCalibrationFrame();
    // The thread is blocked in one of its messages or about to be: stopping must still end.
    vision.StopVisionThread();
    EXPECT_FALSE(vision.VisionThreadRunning());
    vision.StartVisionThread();
  }
  vision.CloseCameras();
  // Delivers what the thread had posted before it ended, while the variables the handlers refer to
  // still exist.
  m_fixture.m_dispatcher.PumpMessages();
  EXPECT_GE(frames, 10);
}

// The recognition button toggled while the thread recognises, with the library growing past and
// shrinking below 100 objects: the search parameters change only while the thread is stopped
// (ThreadSanitizer sees the engine's parameters read and written otherwise).
TEST_F(CameraThreadTest, SearchParametersChangeWhileTheThreadRecognises) {
  RecognisingCamera camera(m_fixture);
  CCameraVision& vision = camera.vision;
  CObjectLibrary& library = camera.library;
  CObjectRecognition& recognition = camera.recognition;
  ASSERT_TRUE(recognition.LoadRecognizer());
  auto box = std::make_unique<CObjectLibraryEntry>();
  box->m_name = "box";
  box->SetImage(LoadFrame("images/box.png"), true);
  library.AddEntry(std::move(box));
  recognition.TrainRecognizer(false, false);
  ASSERT_EQ(library.UntrainedCount(), 0);
  // The engine is handed to the camera after loading and training and before the camera opens, so
  // the thread finds it ready from its first frame.
  m_fixture.m_engine = &recognition.Functions();
  int frames = 0;
  m_fixture.m_dispatcher.SetHandler(MessageKind::WM_VISION_FRAME, [&](GuiMessage&) -> std::intptr_t {
    ++frames;
    return 0;
  });
  vision.OpenVisionCamera(true);
  for (int round = 0; round < 4; ++round) {
    const int before = frames;
    while (frames < before + 2) m_fixture.m_dispatcher.WaitAndPump(std::chrono::milliseconds(50));
    // Even rounds bring the library to 101 entries, odd ones back to 1. New entries go in at index
    // 0 and deletion takes index 0 too, so the trained box, the oldest, is the one that stays.
    if (round % 2 == 0) {
      for (int i = 0; i < 100; ++i) {
        library.AddEntry(std::make_unique<CObjectLibraryEntry>());
        // The filler entries have no image. Marking them as trained keeps the training from trying
        // them and changes just the size of the library.
        library.MarkTrained(library.GetEntry(0), 0);
      }
    } else {
      while (library.Count() > 1) library.DeleteEntry(0);
    }
    recognition.TrainRecognizer(false, false);
    EXPECT_TRUE(vision.VisionThreadRunning());
  }
  vision.CloseCameras();
  m_fixture.m_dispatcher.PumpMessages();
  // The pointer leads into the local recognition object, which ends with this function. It is
  // cleared after CloseCameras, when no thread can be using it any more.
  m_fixture.m_engine = nullptr;
}

// A snapshot is trained while the thread that took it waits in its message, the engine emptied
// and loaded again before the first model: the thread is neither stopped nor started under the
// training (ThreadSanitizer sees a thread started there use the engine's memory beside it).
TEST_F(CameraThreadTest, SnapshotIsTrainedWhileItsThreadWaits) {
  RecognisingCamera camera(m_fixture);
  CCameraVision& vision = camera.vision;
  CObjectLibrary& library = camera.library;
  CObjectRecognition& recognition = camera.recognition;
  ASSERT_TRUE(recognition.LoadRecognizer());
  m_fixture.m_engine = &recognition.Functions();
  int frames = 0;
  m_fixture.m_dispatcher.SetHandler(MessageKind::WM_VISION_FRAME, [&](GuiMessage&) -> std::intptr_t {
    ++frames;
    return 0;
  });
  bool runningThroughout = true;
  m_fixture.m_dispatcher.SetHandler(MessageKind::WM_SNAPSHOT_TAKEN, [&](GuiMessage& message) -> std::intptr_t {
    auto entry = std::make_unique<CObjectLibraryEntry>();
    // The library's count makes the names differ: snapshot0, then snapshot1.
    entry->m_name = "snapshot" + std::to_string(library.Count());
    entry->SetImage(message.PayloadAs<FramePayload>()->frame, true);
    library.AddEntry(std::move(entry));
    recognition.TrainRecognizer(true, false);
    // Checked inside the handler, while the sending thread still waits. A stop and restart during
    // the training could go unnoticed if the state were read only at the end.
    runningThroughout = runningThroughout && vision.VisionThreadRunning() && !vision.VisionStopRequested();
    return 0;
  });
  vision.OpenVisionCamera(true);
  for (int round = 0; round < 3; ++round) {
    const int before = frames;
    while (frames < before + 2) m_fixture.m_dispatcher.WaitAndPump(std::chrono::milliseconds(50));
    // Two requests are made. The third round asks for none and just waits two more frames, so the
    // second snapshot has arrived before the camera is closed.
    if (round < 2) vision.RequestSnapshot();
  }
  vision.CloseCameras();
  m_fixture.m_dispatcher.PumpMessages();
  m_fixture.m_engine = nullptr;
  EXPECT_TRUE(runningThroughout);
  EXPECT_EQ(library.Count(), 2);
  EXPECT_EQ(library.UntrainedCount(), 0);
}

TEST_F(CameraThreadTest, ObstacleCameraThreadFeedsItsView) {
  ScopedEnv camera("ORVO_SYNTHETIC_CAMERA", "sizes=160x120;realtime=0");
  CameraFixture fixture([] {
    auto cameras = SyntheticCameras();
    // Lists a second device that does not exist, but only beside a real synthetic one, so that the
    // vision camera opens and the obstacle camera fails.
    if (!cameras.empty()) cameras.push_back({"Second", "synthetic-second-missing"});
    return cameras;
  });
  vision::ObstacleDetector obstacle;
  CameraVisionEnvironment environment = fixture.Environment();
  environment.obstacleDetector = &obstacle;
  CCameraVision vision(std::move(environment));
  // The obstacle set names a camera that cannot be opened: the vision thread keeps the obstacle
  // detector and the calibration copies.
  fixture.m_page.Set(1).useSpecific = 1;
  fixture.m_page.Set(1).name = "Second";
  vision.OpenVisionCamera(false);
  vision.OpenObstacleCamera(false);
  // A single error shows that the vision camera opened and that the failure came from the obstacle
  // camera.
  EXPECT_EQ(fixture.m_prompts.Texts(), std::vector<std::string>{"Error opening camera."});
  EXPECT_FALSE(vision.SeparateObstacleCamera());
  EXPECT_FALSE(vision.ObstacleThreadRunning());
  vision.CloseCameras();
}

TEST(GrabRetryTest, PausesGrowAndCountTheFailedGrabsTime) {
  using std::chrono::milliseconds;
  milliseconds retry = kFirstGrabRetry;
  std::vector<milliseconds> retries;
  for (int i = 0; i < 6; ++i, retry = NextGrabRetry(retry)) retries.push_back(retry);
  // The pause doubles after each failure, and from 800 ms it goes to the ceiling of 1000 ms
  // instead of 1600.
  EXPECT_EQ(retries, (std::vector<milliseconds>{milliseconds(100), milliseconds(200), milliseconds(400),
                                                milliseconds(800), milliseconds(1000), milliseconds(1000)}));
  struct Case {
    int retry, elapsed, pause;
  };
  // The time the failed grab itself took is subtracted: 100 - 30 leaves 70 ms. A grab that took
  // longer than the retry time gives no pause, never a negative one.
  for (const Case c : {Case{100, 0, 100}, Case{100, 30, 70}, Case{100, 100, 0}, Case{1000, 1000, 0},
                       Case{1000, 999, 1}, Case{200, 5000, 0}}) {
    EXPECT_EQ(GrabRetryPause(milliseconds(c.retry), milliseconds(c.elapsed)), milliseconds(c.pause))
        << c.retry << " " << c.elapsed;
  }
}

TEST_F(CameraThreadTest, LostCameraBacksOffUntilClosed) {
  ScopedEnv camera("ORVO_SYNTHETIC_CAMERA", "sizes=160x120;realtime=0;lost=3");
  // On a clock that stands still every failed grab failed at once. The pauses are counted, not
  // waited: after the second the thread waits for its stop.
  platform::VirtualClock clock;
  // The pauses are written by the vision thread and read by the test's loop, so both take this
  // lock.
  std::mutex lock;
  std::vector<std::chrono::milliseconds> pauses;
  CameraVisionEnvironment environment = m_fixture.Environment();
  environment.clock = &clock;
  environment.pauseAfterFailedGrab = [&](std::chrono::milliseconds delay, platform::Event& stopped) {
    std::size_t count = 0;
    {
      std::lock_guard hold(lock);
      pauses.push_back(delay);
      count = pauses.size();
    }
    // Waits outside the block that holds the lock. Waiting with it held would keep the test's loop
    // from ever seeing the second pause, and the camera would not be closed.
    if (count >= 2) stopped.Wait();
  };
  CCameraVision vision(std::move(environment));
  int frames = 0;
  m_fixture.m_dispatcher.SetHandler(MessageKind::WM_VISION_FRAME, [&](GuiMessage&) -> std::intptr_t {
    ++frames;
    return 0;
  });
  vision.OpenVisionCamera(false);
  for (;;) {
    // Pumping comes before the lock is taken: the thread's frame messages need it to get on, and
    // the lock must be free for the thread to record its pauses.
    m_fixture.m_dispatcher.WaitAndPump(std::chrono::milliseconds(50));
    std::lock_guard hold(lock);
    if (pauses.size() >= 2) break;
  }
  vision.CloseCameras();  // ends the pause in progress
  EXPECT_LE(frames, 3);
  // Read without the lock, since CloseCameras has ended the thread. No grab time passes on the
  // standing clock, so the pauses are the full 100 and 200 ms.
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(100),
                                                            std::chrono::milliseconds(200)}));
}

}  // namespace
}  // namespace orvo::app
