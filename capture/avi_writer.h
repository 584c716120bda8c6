#pragma once
// Writes frames into an AVI file: through one of the table's compressors, or uncompressed as
// bottom-up BGR DIB rows. Frames carry their index on the frame-rate grid; an index skipped
// (a frame dropped) becomes an empty chunk, which players show as the previous frame, so the file
// keeps its timing.

#include "capture/compressor_table.h"
#include "capture/ffmpeg_handles.h"
#include "capture/frame_converter.h"
#include "capture/frame_pool.h"
#include "capture/output_file.h"

#include <memory>
#include <string>

namespace vidgrab {

class AviWriter {
 public:
  struct Settings {
    const CompressorEntry* compressor = nullptr;  // null: uncompressed
    EncoderSettings encoder;
    int width = 0;
    int height = 0;
    AVRational frameRate{0, 1};
    AVPixelFormat sourceFormat = AV_PIX_FMT_NONE;
  };

  // Opens the encoder; nothing is written yet. Null with the reason in `error` on failure.
  static std::unique_ptr<AviWriter> create(const Settings& settings, std::string& error);
  ~AviWriter();

  // Writes the file's header into `file`.
  bool begin(std::unique_ptr<OutputFile> file, std::string& error);

  // Writes `picture` (any pixel format, the writer's size) as frame `index`; indices increase.
  bool writeFrame(const AVFrame& picture, int64_t index, std::string& error);

  // Hands out what the encoder still holds, writes the index and the final header, closes.
  bool finish(std::string& error);

  int64_t framesWritten() const { return m_framesWritten; }

 private:
  AviWriter() = default;
  bool writePacket(AVPacket& packet, std::string& error);
  bool drainEncoder(std::string& error);
  bool checkOutput(std::string& error);
  void closeMuxer();
  static int ioWrite(void* opaque, uint8_t* data, int size);
  static int64_t ioSeek(void* opaque, int64_t offset, int whence);

  Settings m_settings;
  CodecContextPtr m_encoder;  // null when uncompressed
  AVDictionary* m_encoderOptions = nullptr;
  FramePool m_encoderFrames;  // the encoder's input pictures, recycled once it lets them go
  FrameConverter m_converter;
  PacketPtr m_packet;

  std::unique_ptr<OutputFile> m_file;
  AVFormatContext* m_muxer = nullptr;
  AVIOContext* m_io = nullptr;
  int m_fileError = 0;  // first errno of the output
  bool m_headerWritten = false;
  bool m_finished = false;
  int64_t m_framesWritten = 0;
};

}  // namespace vidgrab
