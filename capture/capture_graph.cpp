/*
 * Runs one camera at a time, either for single frames or for a recording to an AVI file. getDevice
 * and motionCapture both begin with resetDevice, so m_still and m_recording are not set together,
 * and a failed call still leaves the previous session closed. For single frames the source moves
 * into m_still, which is given m_handOver, and doCapture makes its requests there. For a recording
 * the source and the writer move into m_recording, which checkEvent asks for news. Both ways of
 * opening return 1 on success and 0 on failure.
 */
#include "capture/capture_graph.h"

#include "capture/capture_log.h"
#include "capture/compressor_table.h"
#include "capture/resolution.h"

#include <unistd.h>

using namespace vidgrab;

CaptureEnvironment CaptureEnvironment::system() {
  CaptureEnvironment environment;
  // createOutput and the two time limits keep the defaults given in the struct.
  environment.clock = steadyClock();
  environment.devices =
      std::make_shared<SystemDeviceCatalog>(SystemDeviceCatalog::configFromEnvironment());
  return environment;
}

// The parameter has been moved from by the time m_handOver is built, so the clock is taken from
// the member. This relies on m_environment being declared before m_handOver.
CCaptureGraph::CCaptureGraph(CaptureEnvironment environment)
    : m_environment(std::move(environment)), m_handOver(m_environment.clock) {}

CCaptureGraph::~CCaptureGraph() { resetDevice(); }

void CCaptureGraph::enumCaptureDevices(CaptureDeviceCallback callback, void* user) {
  if (!callback) return;
  // The names handed to the callback point into this temporary list and are gone once the loop
  // ends. A callback result of 0 stops the enumeration.
  for (const DeviceInfo& device : m_environment.devices->list()) {
    if (callback(user, device.friendlyName.c_str(), device.displayName.c_str()) == 0) break;
  }
}

void CCaptureGraph::enumVideoCompressors(VideoCompressorCallback callback, void* user) {
  if (!callback) return;
  // Unlike the device names, these strings belong to the static table and stay valid after the
  // call.
  for (const CompressorEntry* entry : availableCompressors()) {
    if (callback(user, entry->friendlyName, entry->capabilities, entry->defaultKeyFrameRate,
                 entry->defaultPFramesPerKey, entry->defaultQuality) == 0) {
      break;
    }
  }
}

std::unique_ptr<FrameSource> CCaptureGraph::openSource(const char* deviceName, int resolution,
                                                       int width, int height, int fps) {
  const FrameSize size = requestedSize(resolution, width, height);
  OpenRequest request;
  request.width = size.width;
  request.height = size.height;
  // A rate of 0 or less becomes -1, meaning no wish: FfmpegSource sets a frame rate only when the
  // value is above 0.
  request.fps = fps > 0 ? fps : -1;
  std::string error;
  auto source = m_environment.devices->open(deviceName, request, m_environment.clock, error);
  if (!source) logError("cannot open the camera: %s", error.c_str());
  return source;
}

namespace {

std::shared_ptr<PreviewTarget> makePreview(const CapturePreview* preview, int left, int top,
                                           int width, int height) {
  // With no callback there is no target; m_preview stays null and movePreviewWindow does nothing.
  if (!preview || !preview->callback) return nullptr;
  return std::make_shared<PreviewTarget>(preview, left, top, width, height);
}

}  // namespace

int CCaptureGraph::getDevice(const char* deviceName, int resolution, int* width, int* height,
                             int fps, const CapturePreview* preview, int previewLeft,
                             int previewTop, int previewWidth, int previewHeight, int flip) {
  // The old session is closed before opening, since a camera that is still streaming can refuse a
  // second user.
  resetDevice();
  auto source = openSource(deviceName, resolution, width ? *width : 0, height ? *height : 0, fps);
  if (!source) return 0;
  // Read above as the wanted size, these now receive the size the camera delivers, which can
  // differ. They are filled in before source is moved into m_still.
  if (width) *width = source->format().width;
  if (height) *height = source->format().height;

  m_preview = makePreview(preview, previewLeft, previewTop, previewWidth, previewHeight);
  m_still = std::make_unique<StillFrameGraph>(std::move(source), m_handOver, m_preview, flip != 0);
  m_still->start();
  return 1;
}

int CCaptureGraph::doCapture(unsigned timeoutMs, unsigned char* buffer, long bufferSize) {
  if (!buffer || bufferSize <= 0) return 0;
  return m_handOver.request(timeoutMs, buffer, bufferSize);
}

void CCaptureGraph::movePreviewWindow(int left, int top, int width, int height) {
  if (m_preview) m_preview->move(left, top, width, height);
}

void CCaptureGraph::resetDevice() {
  m_still.reset();
  // On the recording's own writer thread the session is only parked in m_retired. From another
  // thread the current session is destroyed here, and so is a parked one.
  if (m_recording && m_recording->onWriterThread()) {
    m_retired = std::move(m_recording);
  } else {
    m_recording.reset();
    if (m_retired && !m_retired->onWriterThread()) m_retired.reset();
  }
  m_preview.reset();
}

int CCaptureGraph::motionCapture(const char* deviceName, const char* aviPath, int durationMs,
                                 int resolution, const int* width, const int* height, int fps,
                                 const char* compressorName, unsigned dataRateKBps, int quality,
                                 int keyFrameRate, const CapturePreview* preview,
                                 int previewLeft, int previewTop, int previewWidth,
                                 int previewHeight, const CaptureNotify* notify,
                                 int notifyMessage) {
  resetDevice();
  if (!aviPath || !*aviPath) {
    logError("no file to record into");
    return 0;
  }
  if (durationMs <= 0) {
    logError("a recording needs a positive duration, not %d ms", durationMs);
    return 0;
  }
  const CompressorEntry* compressor = nullptr;
  // A null name leaves compressor null in the writer's settings. A name that is not found, an
  // empty one included, ends the call before the camera is opened.
  if (compressorName) {
    compressor = findCompressor(compressorName);
    if (!compressor) {
      logError("no video compressor named '%s'", compressorName);
      return 0;
    }
  }

  auto source = openSource(deviceName, resolution, width ? *width : 0, height ? *height : 0, fps);
  if (!source) return 0;
  // Kept as a copy because source is moved away below. The writer is set up for what the camera
  // delivers, not for what was asked.
  const SourceFormat format = source->format();

  AviWriter::Settings settings;
  settings.compressor = compressor;
  settings.encoder.quality = quality;
  settings.encoder.keyFrameRate = keyFrameRate;
  settings.encoder.dataRateKBps = dataRateKBps;
  settings.width = format.width;
  settings.height = format.height;
  settings.frameRate = format.frameRate;
  settings.sourceFormat = format.pixelFormat;
  std::string error;
  // Created before the output file, so that settings it rejects leave the path untouched.
  auto writer = AviWriter::create(settings, error);
  if (!writer) {
    logError("cannot record: %s", error.c_str());
    return 0;
  }
  auto file = m_environment.createOutput(aviPath, error);
  if (!file) {
    logError("cannot record: %s", error.c_str());
    return 0;
  }
  if (!writer->begin(std::move(file), error)) {
    // begin has been given the file, so the writer is destroyed first and the unfinished file is
    // then removed from the path.
    writer.reset();
    ::unlink(aviPath);
    logError("cannot record: %s", error.c_str());
    return 0;
  }

  m_preview = makePreview(preview, previewLeft, previewTop, previewWidth, previewHeight);
  RecordingSession::Options options;
  // Widened before multiplying: as a 32-bit int the product would overflow above 2,147,483 ms,
  // about 35 minutes.
  options.durationUs = int64_t(durationMs) * 1000;
  options.stallLimitUs = m_environment.stallLimitUs;
  options.clock = m_environment.clock;
  options.preview = m_preview;
  if (notify) options.notify = *notify;
  options.notifyMessage = notifyMessage;
  m_recording = std::make_unique<RecordingSession>(std::move(source), std::move(writer),
                                                   std::move(options));
  m_recording->start();
  return 1;
}

void CCaptureGraph::stop() {
  // The objects are stopped but not released, so checkEvent can still query a stopped recording.
  if (m_recording) m_recording->stop();
  if (m_still) m_still->stop();
}

int CCaptureGraph::checkEvent() {
  if (!m_recording) return 0;
  return m_recording->checkEvent(m_environment.eventWaitUs);
}
