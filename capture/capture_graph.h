#pragma once
// One CVideoCapture's capture graph: the camera opened for single frames, or a recording.
// Every exported method of CVideoCapture is one method here.

#include "capture/capture_environment.h"
#include "capture/frame_hand_over.h"
#include "capture/preview_target.h"
#include "capture/recording_session.h"
#include "capture/still_frame_graph.h"
#include "capture/video_capture.h"

#include <memory>

class CCaptureGraph {
 public:
  explicit CCaptureGraph(vidgrab::CaptureEnvironment environment);
  ~CCaptureGraph();
  CCaptureGraph(const CCaptureGraph&) = delete;
  CCaptureGraph& operator=(const CCaptureGraph&) = delete;

  void enumCaptureDevices(CaptureDeviceCallback callback, void* user);
  void enumVideoCompressors(VideoCompressorCallback callback, void* user);
  int getDevice(const char* deviceName, int resolution, int* width, int* height, int fps,
                const CapturePreview* preview, int previewLeft, int previewTop, int previewWidth,
                int previewHeight, int flip);
  int doCapture(unsigned timeoutMs, unsigned char* buffer, long bufferSize);
  void movePreviewWindow(int left, int top, int width, int height);
  void resetDevice();
  int motionCapture(const char* deviceName, const char* aviPath, int durationMs, int resolution,
                    const int* width, const int* height, int fps, const char* compressorName,
                    unsigned dataRateKBps, int quality, int keyFrameRate,
                    const CapturePreview* preview, int previewLeft, int previewTop,
                    int previewWidth, int previewHeight, const CaptureNotify* notify,
                    int notifyMessage);
  void stop();
  int checkEvent();

  // The recording in progress or ended, for tests; null when there is none.
  vidgrab::RecordingSession* recording() { return m_recording.get(); }

 private:
  std::unique_ptr<vidgrab::FrameSource> openSource(const char* deviceName, int resolution,
                                                   int width, int height, int fps);

  vidgrab::CaptureEnvironment m_environment;
  vidgrab::FrameHandOver m_handOver;
  std::shared_ptr<vidgrab::PreviewTarget> m_preview;
  std::unique_ptr<vidgrab::StillFrameGraph> m_still;
  std::unique_ptr<vidgrab::RecordingSession> m_recording;
  // A recording reset from its own end-of-recording callback: its writing thread cannot join
  // itself, so the session is released by the next reset from another thread.
  std::unique_ptr<vidgrab::RecordingSession> m_retired;
};
