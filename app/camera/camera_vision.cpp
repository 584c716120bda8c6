/*
 * Captures from the vision and obstacle cameras on a thread each and runs detection on the frames.
 * The GUI thread opens and closes the cameras; a camera thread grabs into the camera's frame,
 * processes it, and sends a message whose answer it awaits before grabbing again, so the frame
 * stays unchanged meanwhile. Requests for snapshots and calibration copies are atomic flags taken
 * by the next pass, while the target lists are read under their locks. If both sets lead to the
 * same device, the vision thread does the obstacle work too. A thread must be stopped before its
 * capture device is reset.
 */
#include "app/camera/camera_vision.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "platform/exit_registry.h"
#include "platform/text_case.h"
#include "vision/motion_detector.h"
#include "vision/obstacle_detector.h"

namespace orvo::app {
namespace {

using platform::GuiMessage;
using platform::MessageKind;

// The values go straight to snprintf, so strings must be passed as C strings. Text beyond 1023
// characters is cut off.
std::string Format(const char* format, auto... values) {
  char text[1024];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// The view points into the bitmap instead of copying it: it must not outlive the bitmap, and a
// detector that draws through it changes the frame.
vision::FrameView ViewOf(CDib24Bitmap& frame) {
  return {frame.Bits(), frame.Width(), frame.Height(), frame.RowBytes()};
}

// Every camera component is listed for an exit handler, so that a process that exits without
// unwinding the stack (the window system's library calls exit when its connection is lost) ends
// the camera threads before the objects of static storage they use go: the recognition engine's
// memory pools are freed by the engine library's own exit handler. The handler is armed when the
// first thread starts, after the engine was loaded, so it runs before the engine's (and before
// the control thread's, armed with the first robot core: the motors are switched off after the
// cameras stop).
using CameraVisionExits = platform::ExitRegistry<CCameraVision, &CCameraVision::EndThreadsAtExit>;

// Camera threads run at the lowest priority so that the GUI and the control thread come first.
void LowerThreadPriority() { [[maybe_unused]] const int set = ::setpriority(PRIO_PROCESS, ::gettid(), 19); }

// Carries one match's outline through the engine's callback: the event to fill, the band's offset
// in the frame, and how many corners are stored so far.
struct OutlineCollector {
  DetectionEvent* event;
  int bandTop;
  int corners = 0;
};

// Takes the start point of each of the first four lines of kind 0 as a corner. Corner n goes to
// words 4 + 2n and 5 + 2n, so corner 2 fills words 8 and 9; stopping at four keeps the index at 11
// or below. The engine saw just the band, so its top is added to get back to frame rows.
void AddOutlinePoint(void* user, int x0, int y0, int /*x1*/, int /*y1*/, int kind) {
  auto* collector = static_cast<OutlineCollector*>(user);
  if (kind != 0 || collector->corners >= 4) return;
  collector->event->words[static_cast<std::size_t>(4 + 2 * collector->corners)] = x0;
  collector->event->words[static_cast<std::size_t>(5 + 2 * collector->corners)] = y0 + collector->bandTop;
  ++collector->corners;
}

}  // namespace

std::chrono::milliseconds NextGrabRetry(std::chrono::milliseconds previous) {
  return std::min(previous * 2, kLastGrabRetry);
}

// The retry time counts from the start of the failed grab: with 200 ms to wait and 50 ms spent in
// the grab, 150 ms remain. A grab that used up the time itself is retried at once.
std::chrono::milliseconds GrabRetryPause(std::chrono::milliseconds retry, std::chrono::milliseconds elapsed) {
  return elapsed >= retry ? std::chrono::milliseconds(0) : retry - elapsed;
}

CCameraVision::CCameraVision(CameraVisionEnvironment environment) : m_env(std::move(environment)) {
  for (CameraThread* camera : {&m_vision, &m_obstacle}) {
    // No thread runs yet, so this event starts out set; Start resets it.
    camera->ended = std::make_unique<platform::Event>(platform::Event::Mode::Manual, true);
    camera->stopped = std::make_unique<platform::Event>(platform::Event::Mode::Manual, false);
  }
  CameraVisionExits::Add(this);
}

// The vision thread reads these pointers without a lock, so set them while it isn't running.
void CCameraVision::SetFeeds(CollisionFrameSink* collision, ColorTrackerSink* colorTracker) {
  m_env.collision = collision;
  m_env.colorTracker = colorTracker;
}

CCameraVision::~CCameraVision() {
  // Taken off the exit list first, so that the exit handler can't reach an object that is being
  // torn down.
  CameraVisionExits::Remove(this);
  CloseCameras();
}

void CCameraVision::EndThreadsAtExit() {
  // The GUI thread is inside exit: nothing answers a Send any more, so the stop flag (which
  // ends a waiting Send) is all the threads get; no messages are handled here.
  for (CameraThread* camera : {&m_vision, &m_obstacle}) {
    if (!camera->thread.joinable()) continue;
    camera->stop.request_stop();
    camera->stopped->Set();
  }
  // Joining starts after both threads were told to stop, so they wind down at the same time.
  for (CameraThread* camera : {&m_vision, &m_obstacle}) {
    if (camera->thread.joinable()) camera->thread.join();
  }
}

// --- Opening and closing ---

void CCameraVision::SaveSetting(const void* variable) {
  if (m_env.saveSetting) m_env.saveSetting(variable);
}

// Replaces the frame's buffer, so it may run only while the vision thread doesn't.
void CCameraVision::BlankVisionFrame() {
  m_visionFrame.Create(320, 240);
  if (m_env.invalidateView) m_env.invalidateView(kVisionCamera);
}

// The order matters: OpenCamera settles the frame size, which the recognition band depends on, and
// the thread comes last because it reads the band, the recognition flag and the choice of who
// serves the obstacle detector. Does nothing while the thread runs or the capture is lent out.
void CCameraVision::OpenVisionCamera(bool report) {
  if (VisionThreadRunning() || m_bVisionCaptureLent) return;
  if (m_env.cameraPage.EnumerateCameras() == 0) {
    if (report) m_env.prompts.Notify(kNoCamerasFound, PromptIcon::Exclamation);
    BlankVisionFrame();
    return;
  }
  if (!OpenCamera(m_visionCapture, kVisionCamera, m_visionFrame, report, report)) {
    BlankVisionFrame();
    return;
  }
  UpdateRecognitionBand();
  m_bRecognitionOn.store(m_env.recognitionOn && m_env.recognitionOn());
  if (m_env.visionCameraOpened) m_env.visionCameraOpened();
  CheckSeparateObstacleCamera();
  StartVisionThread();
}

void CCameraVision::CloseVisionCamera() {
  // While the capture is lent, the borrower is using the device, so it must not be reset here.
  if (m_bVisionCaptureLent) return;
  StopVisionThread();
  m_visionCapture.resetDevice();
  if (m_env.invalidateView) m_env.invalidateView(kVisionCamera);
}

void CCameraVision::LendVisionCapture() {
  // Closing has to come before the flag is set, since CloseVisionCamera does nothing once it is.
  CloseVisionCamera();
  m_bVisionCaptureLent = true;
}

void CCameraVision::OpenObstacleCamera(bool report) {
  if (ObstacleThreadRunning()) return;
  CheckSeparateObstacleCamera();
  if (m_bSeparateObstacleCamera.load() &&
      OpenCamera(m_obstacleCapture, kObstacleCamera, m_obstacleFrame, report, report)) {
    StartObstacleThread();
    return;
  }
  // Without its own thread the obstacle camera serves nothing: the vision thread keeps the
  // calibration copies and the obstacle detector.
  m_bSeparateObstacleCamera.store(false);
  if (m_env.invalidateView) m_env.invalidateView(kObstacleCamera);
}

// The thread is stopped before the device it grabs from is reset. Clearing the flag then lets a
// running vision thread take over the obstacle detector and calibration copies from its next
// frame.
void CCameraVision::CloseObstacleCamera() {
  StopObstacleThread();
  m_obstacleCapture.resetDevice();
  m_bSeparateObstacleCamera.store(false);
  if (m_env.invalidateView) m_env.invalidateView(kObstacleCamera);
}

int CCameraVision::GetCameraResolution(int camera, int* width, int* height) const {
  const CameraSettings& set = m_env.cameraPage.Set(camera);
  ResolutionPresetToSize(set.resolutionPreset, width, height, set.customWidth, set.customHeight);
  return set.resolutionPreset;
}

bool CCameraVision::OpenCamera(CVideoCapture& capture, int camera, CDib24Bitmap& frame, bool reportResolution,
                               bool reportCamera) {
  int requestedWidth = 0, requestedHeight = 0;
  const int preset = GetCameraResolution(camera, &requestedWidth, &requestedHeight);
  std::string fallbackName;
  const std::string device = m_env.cameraPage.GetCameraDevice(camera, &fallbackName);
  int width = requestedWidth, height = requestedHeight;
  // Width and height go in as the wanted size and come back as the size the device delivers.
  if (capture.getDevice(device.empty() ? nullptr : device.c_str(),
                        static_cast<CVideoCapture::CaptureResolution>(preset), &width, &height, 10, nullptr, 0, 0, 0,
                        0, 0) == 0) {
    m_env.prompts.Notify(kErrorOpeningCamera, PromptIcon::Exclamation);
    return false;
  }
  CameraSettings& set = m_env.cameraPage.Set(camera);
  // Preset 0 asks for no size, so there is none to compare with.
  if (preset != CVideoCapture::CR_DEVICE_DEFAULT && (width != requestedWidth || height != requestedHeight)) {
    // The delivered size becomes the custom size, so the next opening asks for what the device can
    // do. If 640 x 480 was asked for and 352 x 288 came, the set now holds custom 352 x 288, and
    // no change is reported next time.
    set.customWidth = width;
    set.customHeight = height;
    set.resolutionPreset = CVideoCapture::CR_CUSTOM;
    SaveSetting(&set.customWidth);
    SaveSetting(&set.customHeight);
    SaveSetting(&set.resolutionPreset);
    if (reportResolution) {
      m_env.prompts.Notify(Format(kResolutionChanged, requestedWidth, requestedHeight, width, height),
                               PromptIcon::None);
    }
  }
  if (!fallbackName.empty()) {
    // The old name is copied before it is cleared, because the message below still needs it.
    const std::string oldName = set.name;
    set.name.clear();
    set.useSpecific = 0;
    SaveSetting(&set.name);
    SaveSetting(&set.useSpecific);
    if (reportCamera) {
      m_env.prompts.Notify(Format(kCameraNotFound, oldName.c_str(), fallbackName.c_str()),
                               PromptIcon::Exclamation);
    }
  }
  // Grab passes this buffer and its size to the capture, so it has to match the delivered size,
  // not the requested one.
  frame.Create(width, height);
  return true;
}

std::string CCameraVision::VisionDeviceName() const { return m_env.cameraPage.GetCameraDevice(kVisionCamera, nullptr); }

// Opens the device at a size of the caller's choice, leaving the stored settings alone and showing
// no message. It uses the same capture and frame as the vision thread, so that thread must be
// stopped first, as LendVisionCapture does.
bool CCameraVision::OpenVisionCameraForPhoto(int preset, int width, int height) {
  const std::string device = VisionDeviceName();
  if (m_visionCapture.getDevice(device.empty() ? nullptr : device.c_str(),
                                static_cast<CVideoCapture::CaptureResolution>(preset), &width, &height, 10, nullptr,
                                0, 0, 0, 0, 0) == 0) {
    return false;
  }
  m_visionFrame.Create(width, height);
  return true;
}

bool CCameraVision::CaptureVisionFrame(unsigned timeoutMs) {
  return m_visionCapture.doCapture(timeoutMs, m_visionFrame.Bits(), m_visionFrame.Size()) != 0;
}

void CCameraVision::CheckSeparateObstacleCamera() {
  const bool any = !m_env.cameraPage.CameraNames().empty();
  // Compares the devices that would really be opened, not the stored names: a named obstacle
  // camera that is missing falls back to the first camera, which may be the vision camera's
  // device.
  m_bSeparateObstacleCamera.store(any && !platform::EqualsIgnoringCase(m_env.cameraPage.GetCameraDevice(1, nullptr),
                                                      m_env.cameraPage.GetCameraDevice(0, nullptr)));
}

// --- Threads ---

void CCameraVision::Start(CameraThread& camera, void (CCameraVision::*loop)()) {
  if (camera.thread.joinable()) return;
  if (!CameraVisionExits::ArmAtExit()) {
    std::fprintf(stderr, "Can't arrange for the camera threads to end at exit.\n");
  }
  // A stop request can't be withdrawn, so each run needs a new stop source.
  camera.stop = std::stop_source();
  camera.stopped->Reset();
  // Has to be reset before the thread starts. If it were still set from the last run, StopThread
  // would skip its message loop and block in join while the thread waits for an answer from the
  // GUI.
  camera.ended->Reset();
  camera.thread = std::thread([this, loop, &camera] {
    LowerThreadPriority();
    (this->*loop)();
    camera.ended->Set();
  });
}

void CCameraVision::StopThread(CameraThread& camera) {
  if (!camera.thread.joinable()) return;
  // The stop request ends a waiting Send, and the event cuts short the pause after a failed grab.
  // A grab in progress still runs to its end or its 1000 ms timeout. Message handlers can run
  // during the wait below.
  camera.stop.request_stop();
  camera.stopped->Set();
  // The thread may wait in a Send to this (GUI) thread: keep handling messages meanwhile.
  while (!camera.ended->WaitFor(std::chrono::milliseconds(100))) m_env.dispatcher.PumpMessages();
  camera.thread.join();
}

void CCameraVision::StartVisionThread() { Start(m_vision, &CCameraVision::VisionThreadLoop); }
void CCameraVision::StopVisionThread() { StopThread(m_vision); }
void CCameraVision::StartObstacleThread() { Start(m_obstacle, &CCameraVision::ObstacleThreadLoop); }
void CCameraVision::StopObstacleThread() { StopThread(m_obstacle); }

// Just sets a flag; the copy arrives later as a message. Several requests before the next frame
// yield one copy, because the thread clears the flag as it takes it.
bool CCameraVision::RequestCalibrationFrame() {
  if (!ObstacleThreadRunning() && !VisionThreadRunning()) return false;
  m_bCalibrationFrameWanted.store(true);
  return true;
}

void CCameraVision::PostCalibrationFrame(const CDib24Bitmap& frame) {
  GuiMessage message(MessageKind::WM_CALIBRATION_FRAME);
  auto payload = std::make_unique<FramePayload>();
  // Post doesn't wait for the GUI, and the next grab overwrites the frame, so the message carries
  // its own copy.
  payload->frame.Copy(frame);
  message.payload = std::move(payload);
  m_env.dispatcher.Post(std::move(message));
}

bool CCameraVision::SendSnapshot(const CDib24Bitmap& frame, std::stop_token stop) {
  GuiMessage message(MessageKind::WM_SNAPSHOT_TAKEN);
  auto payload = std::make_unique<FramePayload>();
  payload->frame.Copy(frame);
  message.payload = std::move(payload);
  // No answer means that the thread is to stop; the callers then leave their loop.
  return m_env.dispatcher.Send(std::move(message), stop).has_value();
}

// On failure the pause has already been taken, so the caller can simply loop and check its stop
// flag. The clock and the pause can both be replaced through the environment.
bool CCameraVision::Grab(CameraThread& camera, CVideoCapture& capture, CDib24Bitmap& frame,
                         std::chrono::milliseconds& retry) {
  const platform::MonotonicClock& clock = m_env.clock != nullptr ? *m_env.clock : platform::SystemMonotonicClock();
  const std::uint64_t start = clock.NowMs();
  if (capture.doCapture(1000, frame.Bits(), frame.Size()) != 0) {
    // One good frame ends the run of failures, so the next failure starts again with the shortest
    // pause.
    retry = kFirstGrabRetry;
    return true;
  }
  // A grab that fails at once would otherwise keep the thread spinning until the camera closes.
  const auto elapsed = std::chrono::milliseconds(clock.NowMs() - start);
  if (const std::chrono::milliseconds pause = GrabRetryPause(retry, elapsed); pause.count() > 0) {
    if (m_env.pauseAfterFailedGrab) {
      m_env.pauseAfterFailedGrab(pause, *camera.stopped);
    } else {
      camera.stopped->WaitFor(pause);
    }
  }
  retry = NextGrabRetry(retry);
  return false;
}

void CCameraVision::VisionThreadLoop() {
  const std::stop_token stop = m_vision.stop.get_token();
  // Made once and reused for each pass; it takes the clean copy when the detector draws into the
  // frame.
  CDib24Bitmap working(m_visionFrame.Width(), m_visionFrame.Height());
  std::chrono::milliseconds retry = kFirstGrabRetry;
  while (!stop.stop_requested()) {
    if (!Grab(m_vision, m_visionCapture, m_visionFrame, retry)) continue;
    if (!ProcessVisionFrame(stop, m_visionFrame, working)) break;
  }
}

// Runs one pass over a grabbed frame: snapshot, detection, then the message to the GUI. False
// means that a Send got no answer and the thread should end.
bool CCameraVision::ProcessVisionFrame(std::stop_token stop, CDib24Bitmap& frame, CDib24Bitmap& working) {
  // A snapshot never carries the obstacle overlay: it is taken before the detector draws, or
  // after the pass from the clean copy.
  if (m_bSnapshotWanted.exchange(false) && !SendSnapshot(frame, stop)) return false;

  std::vector<DetectionEvent> events;
  bool cleanCopy = false;
  bool overlayDrawn = false;
  {
    // Both lists stay locked for the whole detection, but the block ends before the Send below.
    // Holding the locks there could deadlock with a GUI handler that wants one of them while this
    // thread waits for its answer.
    std::scoped_lock targets(m_colorTargetLock, m_motionTargetLock);
    const RecognizerFunctions* engine = m_env.engine ? m_env.engine() : nullptr;
    RecognizerImage* image = nullptr;
    const bool recognitionWanted = m_bRecognitionRequired.load() || m_bRecognitionOn.load();
    // The engine's image and the collision frame are taken before the obstacle detector draws, so
    // the overlay doesn't end up in them.
    if (engine != nullptr && recognitionWanted) image = MakeRecognizerImage(*engine, frame);
    if (m_env.collision != nullptr && m_env.collision->IsEnabled()) m_env.collision->AddFrame(frame);
    CDib24Bitmap* detectionFrame = &frame;
    if (!m_bSeparateObstacleCamera.load()) {
      if (m_bCalibrationFrameWanted.exchange(false)) PostCalibrationFrame(frame);
      if (m_env.avoidanceSwitchedOn && m_env.avoidanceSwitchedOn() && m_env.obstacleDetector != nullptr) {
        // The copy costs time, so it is made just when colour or motion detection or a waiting
        // snapshot needs a frame without the overlay.
        if (!m_colorTargets.empty() || !m_motionTargets.empty() || m_bSnapshotWanted.load()) {
          working.Copy(frame);
          detectionFrame = &working;
          cleanCopy = true;
        }
        const vision::FrameView view = ViewOf(frame);
        m_env.obstacleDetector->ProcessFrame(&view, true);
        overlayDrawn = true;
      }
    }
    const bool avoiding = m_env.isAvoidingObstacle && m_env.isAvoidingObstacle();
    const bool libraryChanging = m_env.libraryChanging && m_env.libraryChanging();
    if (!avoiding && image != nullptr && !libraryChanging) {
      RecognizeObjects(*engine, image, events);
    } else if (image != nullptr) {
      // The image was already allocated from this pool. RecognizeObjects frees the pool itself, so
      // when it is skipped the memory has to be released here.
      engine->RecognizerFreePool(POOL_CALLER);
    }
    if (!avoiding) {
      if (!m_colorTargets.empty()) DetectColors(*detectionFrame, events);
      if (!m_motionTargets.empty()) DetectMotion(*detectionFrame, events);
    }
  }

  // Sent for each frame, even with no events, since it also tells the GUI that a new frame is
  // there.
  GuiMessage message(MessageKind::WM_VISION_FRAME);
  auto payload = std::make_unique<DetectionsPayload>();
  payload->events = std::move(events);
  payload->frameWidth = frame.Width();
  message.payload = std::move(payload);
  if (!m_env.dispatcher.Send(std::move(message), stop).has_value()) return false;

  // A snapshot asked for meanwhile takes the clean copy; with the obstacle overlay drawn and no
  // clean copy it waits for the next pass, which sends it before the detector draws.
  if ((cleanCopy || !overlayDrawn) && m_bSnapshotWanted.exchange(false) &&
      !SendSnapshot(cleanCopy ? working : frame, stop)) {
    return false;
  }
  return true;
}

void CCameraVision::ObstacleThreadLoop() {
  const std::stop_token stop = m_obstacle.stop.get_token();
  std::chrono::milliseconds retry = kFirstGrabRetry;
  while (!stop.stop_requested()) {
    if (!Grab(m_obstacle, m_obstacleCapture, m_obstacleFrame, retry)) continue;
    // Comes before the detector, which draws into this same frame.
    if (m_bCalibrationFrameWanted.exchange(false)) PostCalibrationFrame(m_obstacleFrame);
    if (m_env.obstacleDetector != nullptr) {
      const vision::FrameView view = ViewOf(m_obstacleFrame);
      m_env.obstacleDetector->ProcessFrame(&view, true);
    }
    if (!m_env.dispatcher.Send(GuiMessage(MessageKind::WM_OBSTACLE_FRAME), stop).has_value()) break;
  }
}

// --- Per-frame detection ---

void CCameraVision::UpdateRecognitionBand(int frameHeight) {
  const int h = frameHeight;
  if (m_env.sight.useWidescreen == 0) {
    m_bandTop = 0;
    m_bandHeight = h;
  } else {
    // Leaves out a fifth of the height at the top and at the bottom. For 240 rows c is 96, so the
    // band starts at row 48 and is 144 rows high.
    const int c = 4 * h / 10;
    m_bandTop = c / 2;
    m_bandHeight = h - c;
  }
}

RecognizerImage* CCameraVision::MakeRecognizerImage(const RecognizerFunctions& engine,
                                                    const CDib24Bitmap& frame) const {
  // The band was worked out for a certain frame height; if it doesn't fit this frame, recognition
  // is skipped for the pass rather than reading past the last row.
  if (m_bandHeight <= 0 || frame.Width() <= 0 || m_bandTop + m_bandHeight > frame.Height()) return nullptr;
  RecognizerImage* image = engine.RecognizerCreateImage(m_bandHeight, frame.Width(), POOL_CALLER);
  if (image == nullptr) return nullptr;
  for (int r = 0; r < m_bandHeight; ++r) {
    const std::uint8_t* pixel = frame.TopRow(m_bandTop + r);
    std::int16_t* out = image->pixels[r];
    for (int x = 0; x < frame.Width(); ++x, pixel += 3) {
      // Weighted grey from red, green and blue. The weights add up to 128, so white gives 32640,
      // which still fits the signed 16-bit pixel.
      out[x] = static_cast<std::int16_t>(38 * pixel[2] + 75 * pixel[1] + 15 * pixel[0]);
    }
  }
  return image;
}

void CCameraVision::RecognizeObjects(const RecognizerFunctions& engine, RecognizerImage* image,
                                     std::vector<DetectionEvent>& events) const {
  RecognizerMatch* matches = engine.RecognizerRecognize(image, 0);
  for (RecognizerMatch* match = matches; match != nullptr; match = match->next) {
    events.push_back(DetectionEvent::Object(match->model->tag, match->pairCount, match->model->featureCount));
    // Points at the event just added. A later push_back may move the events, so each match gets a
    // collector of its own.
    OutlineCollector collector{&events.back(), m_bandTop};
    RecognizerMatch* const next = match->next;
    // Cut off from the list for the call, so that just this match is drawn and its corners don't
    // mix with those of the next ones.
    match->next = nullptr;
    engine.RecognizerDrawMatches(0, match, 1, AddOutlinePoint, &collector);
    match->next = next;
    if (m_env.sight.rectangleBestOnly != 0) break;  // only the best; the engine's list stays whole
  }
  // Releases the image passed in as well, so the caller must not use it afterwards. The events
  // hold their own copies of what they need.
  engine.RecognizerFreePool(POOL_CALLER);
}

// One finder serves the targets in turn, so its size and colour are set again for each. A colour
// that isn't found adds no events, and the tracker isn't told about it.
void CCameraVision::DetectColors(CDib24Bitmap& frame, std::vector<DetectionEvent>& events) {
  const vision::FrameView view = ViewOf(frame);
  for (const ColorTarget& target : m_colorTargets) {
    m_colorBlobFinder.SetMinBlobSize(target.minPixels);
    m_colorBlobFinder.SetColor(target.colour);
    int centreX = 0;
    if (!m_colorBlobFinder.FindLargest(view, static_cast<double>(target.tolerance), &centreX, nullptr, true)) {
      continue;
    }
    const std::vector<vision::ColorBlob>& blobs = m_colorBlobFinder.GetBlobs();
    if (m_env.colorTracker != nullptr) m_env.colorTracker->UpdateColorTarget(target.colour, blobs, frame.Width());
    for (std::size_t i = 0; i < blobs.size(); ++i) {
      // The slot goes to the first blob alone, so a target counts once per frame: three blobs for
      // slot 2 give slots 2, -1 and -1.
      events.push_back(DetectionEvent::Color(i == 0 ? target.slot : -1, blobs[i]));
    }
  }
}

void CCameraVision::DetectMotion(CDib24Bitmap& frame, std::vector<DetectionEvent>& events) {
  if (m_env.motionDetector == nullptr) return;
  const vision::FrameView view = ViewOf(frame);
  // Added once per frame, outside the loop, so that the targets are judged on the same pictures,
  // each with its own threshold and fraction. A percentage of 25 becomes 0.25.
  m_env.motionDetector->AddFrame(&view);
  for (const MotionTarget& target : m_motionTargets) {
    m_env.motionDetector->SetThreshold(target.tolerance);
    m_env.motionDetector->SetFraction(target.percentage * 0.01);
    if (m_env.motionDetector->Detect()) events.push_back(DetectionEvent::Motion(target.slot));
  }
}

}  // namespace orvo::app
