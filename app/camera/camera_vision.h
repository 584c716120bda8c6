#pragma once
// The cameras of live vision: opening and closing the vision camera (0) and the optional
// separate obstacle camera (1), their worker threads and the per-frame detection of the vision
// camera (object recognition on a band of the frame, colour targets, motion targets), and the
// hand-over of frames to the GUI thread.
//
// Threads: the GUI thread calls everything public except the loops; each camera thread grabs
// frames in a loop at the lowest priority and hands each processed frame to the GUI thread with
// a blocking Send (abandoned when its stop flag is raised). Stopping a thread pumps the GUI
// thread's messages in 100 ms slices until it has ended. The vision thread holds the colour-target
// lock, then the motion-target lock, while it detects; the GUI thread takes one at a time to
// rebuild a list. Frames handed over outside the blocking Send (snapshots, calibration frames)
// travel as copies in the message; a frame's events move into its message.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/camera/camera_pages.h"
#include "app/camera/camera_view.h"
#include "app/camera/detection_event.h"
#include "app/dialog/prompts.h"
#include "app/images/dib24_bitmap.h"
#include "app/recognition/progress_window.h"
#include "app/recognition/recognizer_binding.h"
#include "capture/video_capture.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/gui_dispatcher.h"
#include "vision/color_blob_finder.h"

namespace orvo::vision {
class MotionDetector;
class ObstacleDetector;
}  // namespace orvo::vision

namespace orvo::app {

inline constexpr const char* kNoCamerasFound = "Warning: no cameras found.";
inline constexpr const char* kErrorOpeningCamera = "Error opening camera.";
inline constexpr const char* kResolutionChanged =
    "Your requested camera resolution of %d x %d,\nwas changed to %d x %d by the camera's driver.\n"
    "Your settings have been adjusted to reflect these values.";
inline constexpr const char* kCameraNotFound =
    "Can't find camera named '%s'.\nUsing the default camera, currently '%s', instead.\n"
    "Your settings have been adjusted to reflect this change.";

// The collision detector as the vision thread feeds it.
class CollisionFrameSink {
 public:
  virtual ~CollisionFrameSink() = default;
  virtual bool IsEnabled() const = 0;
  virtual void AddFrame(const CDib24Bitmap& frame) = 0;
};

// The motion action's colour tracker: fed with a colour target's blobs while a command runs.
class ColorTrackerSink {
 public:
  virtual ~ColorTrackerSink() = default;
  virtual void UpdateColorTarget(vision::ColorRef colour, const std::vector<vision::ColorBlob>& blobs,
                                 int frameWidth) = 0;
};

// Message payloads.
struct FramePayload final : platform::MessagePayload {
  CDib24Bitmap frame;  // a copy, owned by the message
};
struct DetectionsPayload final : platform::MessagePayload {
  std::vector<DetectionEvent> events;
  int frameWidth = 0;  // of the frame the events were found in
};

struct CameraVisionEnvironment {
  platform::GuiDispatcher& dispatcher;
  Prompts& prompts;
  // Saves one robot setting (the variable registered in the robot's settings registry).
  std::function<void(const void* variable)> saveSetting;
  CCameraPrefsPpg& cameraPage;
  const SightSettings& sight;
  // The recognition engine's entry points while it is loaded (null otherwise).
  std::function<const RecognizerFunctions*()> engine;
  std::function<bool()> recognitionOn;       // the recognition button (GUI thread)
  std::function<bool()> libraryChanging;     // an object is being deleted
  std::function<bool()> isAvoidingObstacle;  // the robot core avoids an obstacle now
  std::function<bool()> avoidanceSwitchedOn; // the motion action's obstacle avoidance
  CollisionFrameSink* collision = nullptr;
  ColorTrackerSink* colorTracker = nullptr;
  vision::ObstacleDetector* obstacleDetector = nullptr;
  vision::MotionDetector* motionDetector = nullptr;
  // After the vision camera opened (the view size to a controller, the colour targets rebuilt).
  std::function<void()> visionCameraOpened;
  // The camera's view must be repainted (the frame changed outside a frame message).
  std::function<void(int camera)> invalidateView;
  // The pause of a camera thread after a failed grab: waits `delay` or until `stopped` is set
  // (empty: waits on the event for that long). Tests count the pauses instead of waiting.
  std::function<void(std::chrono::milliseconds delay, platform::Event& stopped)> pauseAfterFailedGrab;
  // Times the grabs (null: the system's clock).
  const platform::MonotonicClock* clock = nullptr;
};

// Failed grabs are retried at most every kFirstGrabRetry, then every twice as long after each
// further failure up to kLastGrabRetry; a frame grabbed starts over. A grab that failed at once
// is followed by a pause for the rest of that time, so a camera that fails fast does not keep
// its thread spinning.
inline constexpr std::chrono::milliseconds kFirstGrabRetry{100};
inline constexpr std::chrono::milliseconds kLastGrabRetry{1000};
std::chrono::milliseconds NextGrabRetry(std::chrono::milliseconds previous);
// The pause after a grab that failed after `elapsed`, with the retry time `retry`.
std::chrono::milliseconds GrabRetryPause(std::chrono::milliseconds retry, std::chrono::milliseconds elapsed);

class CCameraVision final : public VisionThreadControl {
 public:
  explicit CCameraVision(CameraVisionEnvironment environment);
  ~CCameraVision() override;
  // For the process's exit handler only: stops and joins both threads without handling
  // messages (the GUI thread is inside exit).
  void EndThreadsAtExit();
  CCameraVision(const CCameraVision&) = delete;
  CCameraVision& operator=(const CCameraVision&) = delete;

  // --- Opening and closing (GUI thread) ---
  void OpenVisionCamera(bool report);
  void CloseVisionCamera();
  void OpenObstacleCamera(bool report);
  void CloseObstacleCamera();
  void CloseCameras() {
    CloseVisionCamera();
    CloseObstacleCamera();
  }
  bool OpenCamera(CVideoCapture& capture, int camera, CDib24Bitmap& frame, bool reportResolution,
                  bool reportCamera);
  int GetCameraResolution(int camera, int* width, int* height) const;
  void CheckSeparateObstacleCamera();

  void StartVisionThread();
  void StopVisionThread();
  void StartObstacleThread();
  void StopObstacleThread();
  bool VisionThreadRunning() const { return m_vision.thread.joinable(); }
  bool ObstacleThreadRunning() const { return m_obstacle.thread.joinable(); }

  // --- VisionThreadControl (training and queries pause the vision thread) ---
  bool IsRunning() const override { return VisionThreadRunning(); }
  void Stop() override { StopVisionThread(); }
  void Start() override { StartVisionThread(); }

  // --- Requests (GUI thread) ---
  // The next vision frame comes back as WM_SNAPSHOT_TAKEN.
  void RequestSnapshot() { m_bSnapshotWanted.store(true); }
  // The next frame of the camera that serves calibration comes back as WM_CALIBRATION_FRAME;
  // false when no camera thread runs.
  bool RequestCalibrationFrame();
  void SetRecognitionRequired(bool required) { m_bRecognitionRequired.store(required); }
  // The recognition button (also read from the surroundings each time the vision camera opens).
  void SetRecognitionOn(bool on) { m_bRecognitionOn.store(on); }
  bool RecognitionOn() const { return m_bRecognitionOn.load(); }
  // The trackers' feeds, set once while no camera thread runs (null: none).
  void SetFeeds(CollisionFrameSink* collision, ColorTrackerSink* colorTracker);

  // --- Target lists (filled by the run engine under their own lock, one at a time) ---
  std::mutex& ColorTargetLock() { return m_colorTargetLock; }
  std::mutex& MotionTargetLock() { return m_motionTargetLock; }
  std::vector<ColorTarget>& ColorTargets() { return m_colorTargets; }  // under ColorTargetLock
  std::vector<MotionTarget>& MotionTargets() { return m_motionTargets; }  // under MotionTargetLock

  // --- Photos and recordings (GUI thread, the vision thread stopped) ---
  // The display name of the vision camera's device (empty: the first device).
  std::string VisionDeviceName() const;
  // Opens the vision camera (closed) at `preset` with the custom size `width` x `height`, for a
  // photo; on success the vision frame is made the size delivered. No thread is started.
  bool OpenVisionCameraForPhoto(int preset, int width, int height);
  // Grabs one frame into the vision frame, waiting up to `timeoutMs`.
  bool CaptureVisionFrame(unsigned timeoutMs);
  // The vision camera's capture object, for a recording while the camera is closed.
  CVideoCapture& VisionCapture() { return m_visionCapture; }
  // A recording takes the capture object: the vision camera closes, and until it is given back
  // no close or open of the vision camera touches it (a restart of the cameras meanwhile
  // leaves the vision camera to the recording's end, which opens it again).
  void LendVisionCapture();
  void ReturnVisionCapture() { m_bVisionCaptureLent = false; }
  bool VisionCaptureLent() const { return m_bVisionCaptureLent; }

  // --- Frame state (GUI thread, inside a frame message or with the thread stopped) ---
  const CDib24Bitmap& VisionFrame() const { return m_visionFrame; }
  const CDib24Bitmap& ObstacleFrame() const { return m_obstacleFrame; }
  bool SeparateObstacleCamera() const { return m_bSeparateObstacleCamera.load(); }
  bool VisionStopRequested() const { return m_vision.stop.stop_requested(); }
  bool ObstacleStopRequested() const { return m_obstacle.stop.stop_requested(); }
  int BandTop() const { return m_bandTop; }
  int BandHeight() const { return m_bandHeight; }

  // --- Per-frame work (vision thread; public for tests) ---
  void UpdateRecognitionBand() { UpdateRecognitionBand(m_visionFrame.Height()); }
  void UpdateRecognitionBand(int frameHeight);
  // The engine image of the recognition band, in the engine's caller pool.
  RecognizerImage* MakeRecognizerImage(const RecognizerFunctions& engine, const CDib24Bitmap& frame) const;
  void RecognizeObjects(const RecognizerFunctions& engine, RecognizerImage* image,
                        std::vector<DetectionEvent>& events) const;
  void DetectColors(CDib24Bitmap& frame, std::vector<DetectionEvent>& events);
  void DetectMotion(CDib24Bitmap& frame, std::vector<DetectionEvent>& events);
  // One pass of the vision loop over `frame`, just captured: snapshot and calibration
  // hand-overs, detection, the frame message. False when the thread must end (stop raised).
  bool ProcessVisionFrame(std::stop_token stop, CDib24Bitmap& frame, CDib24Bitmap& working);

 private:
  struct CameraThread {
    std::thread thread;
    std::stop_source stop;
    std::unique_ptr<platform::Event> ended;
    std::unique_ptr<platform::Event> stopped;  // set with the stop flag, for the pauses
  };

  void Start(CameraThread& camera, void (CCameraVision::*loop)());
  void StopThread(CameraThread& camera);
  void VisionThreadLoop();
  void ObstacleThreadLoop();
  // One grab into `frame`; after a failure pauses by `retry` (which grows), after a success
  // resets it. True when a frame was grabbed.
  bool Grab(CameraThread& camera, CVideoCapture& capture, CDib24Bitmap& frame, std::chrono::milliseconds& retry);
  void PostCalibrationFrame(const CDib24Bitmap& frame);
  bool SendSnapshot(const CDib24Bitmap& frame, std::stop_token stop);
  void BlankVisionFrame();
  void SaveSetting(const void* variable);

  CameraVisionEnvironment m_env;
  CVideoCapture m_visionCapture;
  CVideoCapture m_obstacleCapture;
  CDib24Bitmap m_visionFrame;
  CDib24Bitmap m_obstacleFrame;
  CameraThread m_vision;
  CameraThread m_obstacle;

  std::atomic<bool> m_bSeparateObstacleCamera{false};
  bool m_bVisionCaptureLent = false;  // GUI thread
  std::atomic<bool> m_bSnapshotWanted{false};
  std::atomic<bool> m_bCalibrationFrameWanted{false};
  std::atomic<bool> m_bRecognitionRequired{false};
  std::atomic<bool> m_bRecognitionOn{false};
  int m_bandTop = 0;
  int m_bandHeight = 0;

  std::mutex m_colorTargetLock;
  std::vector<ColorTarget> m_colorTargets;
  std::mutex m_motionTargetLock;
  std::vector<MotionTarget> m_motionTargets;
  vision::ColorBlobFinder m_colorBlobFinder;
};

}  // namespace orvo::app
