/*
 * Serves single-frame requests from a running source. The reader's thread calls deliver(), which
 * shows the picture and then fills a waiting request's buffer; for sources that are not live,
 * awaitDemand() first blocks until a request comes.
 */
#include "capture/still_frame_graph.h"

#include "capture/capture_log.h"

namespace vidgrab {

StillFrameGraph::StillFrameGraph(std::unique_ptr<FrameSource> source, FrameHandOver& handOver,
                                 std::shared_ptr<PreviewTarget> preview, bool mirror)
    : m_source(std::move(source)),
      m_handOver(handOver),
      m_preview(std::move(preview)),
      m_mirror(mirror),
      m_reader(*m_source, *this) {}

// Joins the thread while the members its callbacks use still exist.
StillFrameGraph::~StillFrameGraph() { stop(); }

void StillFrameGraph::start() { m_reader.start(); }

void StillFrameGraph::stop() { m_reader.stop(); }

bool StillFrameGraph::awaitDemand() {
  return m_handOver.waitForRequest([this] { return m_stopping.load(); });
}

void StillFrameGraph::cancel() {
  // Set before the wake, so the woken wait sees it.
  m_stopping = true;
  m_handOver.wake();
}

bool StillFrameGraph::deliver(SourceFrame& frame) {
  const AVFrame& picture = *frame.frame;
  if (m_preview) m_preview->show(picture, m_mirror);
  m_handOver.serve([&](uint8_t* buffer, int64_t size) {
    // A size that gives no layout makes the request fail.
    const auto layout = layoutForBufferSize(picture.width, picture.height, size);
    return layout && m_converter.toBottomUpBgr(picture, buffer, *layout, m_mirror);
  });
  return true;
}

void StillFrameGraph::ended(ReadResult result, const std::string& error) {
  if (result == ReadResult::Failed) logError("the camera stopped delivering frames: %s", error.c_str());
}

}  // namespace vidgrab
