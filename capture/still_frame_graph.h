#pragma once
// A camera opened for single frames: its streaming thread hands frames to doCapture's requests
// (and to the preview), converted to bottom-up BGR, mirrored when asked.

#include "capture/frame_hand_over.h"
#include "capture/frame_source.h"
#include "capture/preview_target.h"
#include "capture/stream_reader.h"

#include <atomic>
#include <memory>

namespace vidgrab {

class StillFrameGraph final : private FrameSink {
 public:
  StillFrameGraph(std::unique_ptr<FrameSource> source, FrameHandOver& handOver,
                  std::shared_ptr<PreviewTarget> preview, bool mirror);
  ~StillFrameGraph() override;

  void start();
  // Stops the stream; requests then time out.
  void stop();

 private:
  bool awaitDemand() override;
  bool deliver(SourceFrame& frame) override;
  void ended(ReadResult result, const std::string& error) override;
  void cancel() override;

  std::unique_ptr<FrameSource> m_source;
  FrameHandOver& m_handOver;
  std::shared_ptr<PreviewTarget> m_preview;
  bool m_mirror;
  FrameConverter m_converter;  // streaming thread only
  std::atomic<bool> m_stopping{false};
  StreamReader m_reader;
};

}  // namespace vidgrab
