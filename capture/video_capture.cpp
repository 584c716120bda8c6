// The exported class: each method hands over to the capture graph. No exception crosses the
// library's boundary: one that escapes is reported and turned into the failure value.

#include "capture/video_capture.h"

#include "capture/capture_graph.h"
#include "capture/capture_log.h"

#include <exception>

namespace {

// Runs the action and returns its result, or logs the method's name with the reason and returns
// failure. Result is deduced from the failure argument, so passing 0 makes it int. It cannot be
// void, which is why the void methods below end their lambdas with return 0 and ignore what comes
// back.
template <typename Result, typename Action>
Result guarded(const char* method, Result failure, Action&& action) {
  try {
    return action();
  } catch (const std::exception& e) {
    vidgrab::logError("%s: %s", method, e.what());
  } catch (...) {
    vidgrab::logError("%s: unexpected failure", method);
  }
  return failure;
}

}  // namespace

// The graph is owned through a raw pointer, as the header only forward-declares its class; the
// destructor is where it is deleted.
CVideoCapture::CVideoCapture() : m_pGraph(new CCaptureGraph(vidgrab::CaptureEnvironment::system())) {}

CVideoCapture::~CVideoCapture() {
  // A destructor is noexcept by default, so an exception leaving it would end the program. The
  // delete stands after the guarded call so that the graph is freed even when the reset throws.
  guarded("~CVideoCapture", 0, [&] {
    m_pGraph->resetDevice();
    return 0;
  });
  delete m_pGraph;
}

void CVideoCapture::enumCaptureDevices(CaptureDeviceCallback callback, void* user) {
  guarded("enumCaptureDevices", 0, [&] {
    m_pGraph->enumCaptureDevices(callback, user);
    return 0;
  });
}

void CVideoCapture::enumVideoCompressors(VideoCompressorCallback callback, void* user) {
  guarded("enumVideoCompressors", 0, [&] {
    m_pGraph->enumVideoCompressors(callback, user);
    return 0;
  });
}

int CVideoCapture::getDevice(const char* deviceName, CaptureResolution resolution, int* width,
                             int* height, int fps, const CapturePreview* preview, int previewLeft,
                             int previewTop, int previewWidth, int previewHeight, int flip) {
  // An exception becomes 0, the same value as an ordinary failure to open, so callers need only
  // one check.
  return guarded("getDevice", 0, [&] {
    return m_pGraph->getDevice(deviceName, resolution, width, height, fps, preview, previewLeft,
                               previewTop, previewWidth, previewHeight, flip);
  });
}

int CVideoCapture::doCapture(unsigned int timeoutMs, unsigned char* buffer, long bufferSize) {
  // A caller cannot tell an exception from a time-out or a wrong buffer size by the result, since
  // all of them give 0.
  return guarded("doCapture", 0,
                 [&] { return m_pGraph->doCapture(timeoutMs, buffer, bufferSize); });
}

void CVideoCapture::movePreviewWindow(int left, int top, int width, int height) {
  guarded("movePreviewWindow", 0, [&] {
    m_pGraph->movePreviewWindow(left, top, width, height);
    return 0;
  });
}

void CVideoCapture::resetDevice() {
  guarded("resetDevice", 0, [&] {
    m_pGraph->resetDevice();
    return 0;
  });
}

int CVideoCapture::motionCapture(const char* deviceName, const char* aviPath, int durationMs,
                                 CaptureResolution resolution, int* width, int* height, int fps,
                                 const char* compressorName, unsigned int dataRateKBps,
                                 int quality, int keyFrameRate, const CapturePreview* preview,
                                 int previewLeft, int previewTop, int previewWidth,
                                 int previewHeight, int /*unused*/, const CaptureNotify* notify,
                                 int notifyMessage) {
  // The unnamed int before notify is accepted but not passed on, so the graph's argument list is
  // one shorter than this one. Many neighbouring arguments are plain ints, and the compiler would
  // accept two of them swapped, so keep both lists in step when changing either.
  return guarded("motionCapture", 0, [&] {
    return m_pGraph->motionCapture(deviceName, aviPath, durationMs, resolution, width, height, fps,
                                   compressorName, dataRateKBps, quality, keyFrameRate, preview,
                                   previewLeft, previewTop, previewWidth, previewHeight, notify,
                                   notifyMessage);
  });
}

void CVideoCapture::stop() {
  // With no return value, a failure to stop shows only in the log.
  guarded("stop", 0, [&] {
    m_pGraph->stop();
    return 0;
  });
}

int CVideoCapture::checkEvent() {
  // An exception reads as 0, the same as no event yet, and not as the -1 of a failed recording, so
  // a polling caller simply goes on polling.
  return guarded("checkEvent", 0, [&] { return m_pGraph->checkEvent(); });
}
