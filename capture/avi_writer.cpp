/*
 * Encodes or repacks pictures and muxes them into an AVI through FFmpeg, with all file access
 * routed to an OutputFile by two callbacks. The calls run create, begin, writeFrame for each
 * picture, then finish. A compressed picture passes through the converter and the encoder, and
 * drainEncoder collects the packets; an uncompressed one is converted straight into a packet. Both
 * paths meet in writePacket. The callbacks keep the first file error in shared state, where
 * checkOutput finds it after muxer calls.
 */
#include "capture/avi_writer.h"

#include <cstring>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace vidgrab {
namespace {

constexpr int kIoBufferSize = 64 * 1024;

}  // namespace

int AviWriter::ioWrite(void* opaque, uint8_t* data, int size) {
  auto* self = static_cast<AviWriter*>(opaque);
  const int error = self->m_file->write(data, size);
  if (error == 0) return size;
  // Only the first errno is kept, since later failures are often just consequences of it.
  if (self->m_fileError == 0) self->m_fileError = error;
  return AVERROR(error);
}

int64_t AviWriter::ioSeek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<AviWriter*>(opaque);
  // With AVSEEK_SIZE FFmpeg asks for the file size and expects no move. AVSEEK_FORCE is only a
  // hint bit, so it is masked off to leave a plain whence.
  if (whence & AVSEEK_SIZE) return self->m_file->size();
  const int64_t position = self->m_file->seek(offset, whence & ~AVSEEK_FORCE);
  if (position < 0) {
    if (self->m_fileError == 0) self->m_fileError = int(-position);
    return AVERROR(int(-position));
  }
  return position;
}

std::unique_ptr<AviWriter> AviWriter::create(const Settings& settings, std::string& error) {
  std::unique_ptr<AviWriter> writer(new AviWriter());
  writer->m_settings = settings;
  writer->m_packet.reset(av_packet_alloc());
  if (!writer->m_packet) {
    error = "out of memory";
    return nullptr;
  }
  // Without a compressor m_encoder stays null, and that is what begin, writeFrame and finish test
  // to choose the uncompressed path.
  if (!settings.compressor) return writer;

  const CompressorEntry& entry = *settings.compressor;
  const AVCodec* codec = avcodec_find_encoder_by_name(entry.encoderName);
  if (!codec) {
    error = std::string("the encoder of ") + entry.friendlyName + " is missing";
    return nullptr;
  }
  writer->m_encoder.reset(avcodec_alloc_context3(codec));
  AVCodecContext* encoder = writer->m_encoder.get();
  if (!encoder) {
    error = "out of memory";
    return nullptr;
  }
  AVPixelFormat format = entry.pixelFormat;
  // A table entry without a fixed format takes the encoder's supported format that loses least
  // from the source, or the source format itself if the encoder lists none.
  if (format == AV_PIX_FMT_NONE) {
    format = codec->pix_fmts ? avcodec_find_best_pix_fmt_of_list(codec->pix_fmts,
                                                                  settings.sourceFormat, 0, nullptr)
                             : settings.sourceFormat;
  }
  // Subsampled chroma needs whole chroma samples; refuse here rather than inside the encoder.
  const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(format);
  // The shifts give the chroma block size: with 4:2:0 both are 1, so width and height must be even
  // and 321 x 240 is refused.
  if (!layout || settings.width % (1 << layout->log2_chroma_w) ||
      settings.height % (1 << layout->log2_chroma_h)) {
    error = std::string(entry.friendlyName) + " cannot encode " + std::to_string(settings.width) +
            "x" + std::to_string(settings.height) + ": the size does not suit " +
            (layout ? layout->name : "its pixel format");
    return nullptr;
  }
  encoder->width = settings.width;
  encoder->height = settings.height;
  encoder->pix_fmt = format;
  // One tick is one frame (30/1 gives 1/30 s), so a frame's index serves directly as its pts.
  encoder->time_base = av_inv_q(settings.frameRate);
  encoder->framerate = settings.frameRate;
  encoder->sample_aspect_ratio = AVRational{1, 1};
  applyEncoderSettings(entry, settings.encoder, *encoder, &writer->m_encoderOptions);

  // avcodec_open2 takes the options it knows out of the dictionary and leaves the rest, which the
  // destructor frees.
  const int result = avcodec_open2(encoder, codec, &writer->m_encoderOptions);
  if (result < 0) {
    error = std::string(entry.friendlyName) + " cannot encode " + std::to_string(settings.width) +
            "x" + std::to_string(settings.height) + ": " + avErrorText(result);
    return nullptr;
  }
  // Takes one frame from the pool now, so that a failed allocation is reported before any file is
  // begun.
  if (!writer->m_encoderFrames.get(settings.width, settings.height, format)) {
    error = "out of memory";
    return nullptr;
  }
  return writer;
}

// Frees the muxer without writing a trailer; only finish completes the file.
AviWriter::~AviWriter() {
  closeMuxer();
  av_dict_free(&m_encoderOptions);
}

void AviWriter::closeMuxer() {
  if (m_io) {
    // FFmpeg may have replaced the buffer given in begin, so the context's current pointer is
    // freed. avio_context_free does not free the buffer itself. The pointers end up null, so the
    // destructor can run this again after finish.
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
  }
  if (m_muxer) {
    avformat_free_context(m_muxer);
    m_muxer = nullptr;
  }
}

// Returns true while the output is sound. The errno from the callbacks is preferred in the
// message, as it names the cause more exactly than the I/O context's own error.
bool AviWriter::checkOutput(std::string& error) {
  if (m_fileError == 0 && (!m_io || m_io->error == 0)) return true;
  error = std::string("cannot write the video file: ") +
          (m_fileError ? std::strerror(m_fileError) : avErrorText(m_io->error).c_str());
  return false;
}

bool AviWriter::begin(std::unique_ptr<OutputFile> file, std::string& error) {
  m_file = std::move(file);
  if (avformat_alloc_output_context2(&m_muxer, nullptr, "avi", nullptr) < 0 || !m_muxer) {
    error = "FFmpeg has no AVI writer";
    return false;
  }
  // The buffer must come from av_malloc because FFmpeg may free or reallocate it.
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (!buffer) {
    error = "out of memory";
    return false;
  }
  m_io = avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &AviWriter::ioWrite,
                            &AviWriter::ioSeek);
  if (!m_io) {
    // The context owns the buffer only once it exists, so closeMuxer could not free it here.
    av_free(buffer);
    error = "out of memory";
    return false;
  }
  m_muxer->pb = m_io;
  m_muxer->flags |= AVFMT_FLAG_CUSTOM_IO;

  AVStream* stream = avformat_new_stream(m_muxer, nullptr);
  if (!stream) {
    error = "out of memory";
    return false;
  }
  // This is only a wish: the muxer may set another time base while writing the header, which is
  // why writePacket rescales.
  stream->time_base = av_inv_q(m_settings.frameRate);
  stream->avg_frame_rate = m_settings.frameRate;
  stream->r_frame_rate = m_settings.frameRate;
  AVDictionary* options = nullptr;
  if (m_encoder) {
    if (avcodec_parameters_from_context(stream->codecpar, m_encoder.get()) < 0) {
      error = "out of memory";
      return false;
    }
  } else {
    // Uncompressed: DIB rows as they are, bottom-up (a positive height in the header).
    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
    parameters->codec_tag = 0;
    parameters->format = AV_PIX_FMT_BGR24;
    parameters->bits_per_coded_sample = 24;
    parameters->width = m_settings.width;
    parameters->height = m_settings.height;
    av_dict_set(&options, "flipped_raw_rgb", "1", 0);
  }
  const int result = avformat_write_header(m_muxer, &options);
  av_dict_free(&options);
  if (result < 0) {
    if (!checkOutput(error)) return false;
    error = "cannot write the AVI header: " + avErrorText(result);
    return false;
  }
  m_headerWritten = true;
  // Pushes the header out of the I/O buffer, so that a full or unwritable disk shows up here and
  // not some frames later.
  avio_flush(m_io);
  return checkOutput(error);
}

bool AviWriter::writePacket(AVPacket& packet, std::string& error) {
  packet.stream_index = 0;
  // Timestamps arrive counted in frames and leave in the time base the muxer settled on.
  av_packet_rescale_ts(&packet, av_inv_q(m_settings.frameRate), m_muxer->streams[0]->time_base);
  const int result = av_write_frame(m_muxer, &packet);
  // av_write_frame leaves the packet's reference with the caller, so it is dropped here whether or
  // not the write succeeded.
  av_packet_unref(&packet);
  if (!checkOutput(error)) return false;
  if (result < 0) {
    error = "cannot write a frame: " + avErrorText(result);
    return false;
  }
  // Counts packets, so it lags behind the pictures handed in while the encoder holds some back.
  ++m_framesWritten;
  return true;
}

bool AviWriter::drainEncoder(std::string& error) {
  while (true) {
    const int result = avcodec_receive_packet(m_encoder.get(), m_packet.get());
    // EAGAIN means the encoder wants another picture first, EOF that it has been flushed; both end
    // the loop normally, even if no packet came out.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      error = "cannot encode a frame: " + avErrorText(result);
      return false;
    }
    if (!writePacket(*m_packet, error)) return false;
  }
}

bool AviWriter::writeFrame(const AVFrame& picture, int64_t index, std::string& error) {
  if (!m_headerWritten || m_finished) {
    error = "the video file is not open";
    return false;
  }
  if (picture.width != m_settings.width || picture.height != m_settings.height) {
    error = "the camera changed its picture size";
    return false;
  }
  if (!m_encoder) {
    const FrameLayout layout = paddedLayout(m_settings.width, m_settings.height);
    if (av_new_packet(m_packet.get(), int(layout.bytes())) < 0) {
      error = "out of memory";
      return false;
    }
    if (!m_converter.toBottomUpBgr(picture, m_packet->data, layout, false)) {
      av_packet_unref(m_packet.get());
      error = "cannot convert a frame";
      return false;
    }
    // Raw frames are never reordered and each stands alone, so pts equals dts and every one is a
    // key frame.
    m_packet->pts = m_packet->dts = index;
    m_packet->duration = 1;
    m_packet->flags |= AV_PKT_FLAG_KEY;
    return writePacket(*m_packet, error);
  }

  // The encoder may keep a reference to the picture it was given (as a reference frame), so
  // each picture takes a buffer of the pool that nothing else holds.
  const FramePtr frame =
      m_encoderFrames.get(m_settings.width, m_settings.height, m_encoder->pix_fmt);
  if (!frame || !m_converter.toFrame(picture, *frame)) {
    error = "cannot convert a frame";
    return false;
  }
  frame->pts = index;
  const int result = avcodec_send_frame(m_encoder.get(), frame.get());
  if (result < 0) {
    error = "cannot encode a frame: " + avErrorText(result);
    return false;
  }
  // Emptying the encoder after each picture keeps it ready to accept the next one.
  return drainEncoder(error);
}

bool AviWriter::finish(std::string& error) {
  if (m_finished) return true;
  // Set before any work, so a repeated call does nothing more and writeFrame refuses further
  // pictures.
  m_finished = true;
  bool ok = true;
  if (m_headerWritten) {
    if (m_encoder) {
      // A null picture starts the flush: the encoder then releases the packets it was still
      // holding.
      avcodec_send_frame(m_encoder.get(), nullptr);
      ok = drainEncoder(error);
    }
    // Written even if draining failed, so the frames already stored still get their index. The
    // error reported stays the earliest one.
    const int result = av_write_trailer(m_muxer);
    if (ok && !checkOutput(error)) ok = false;
    if (ok && result < 0) {
      error = "cannot finish the video file: " + avErrorText(result);
      ok = false;
    }
  }
  // The I/O context writes through m_file, so it is taken down before the file is closed.
  closeMuxer();
  const int closed = m_file ? m_file->close() : 0;
  if (ok && closed != 0) {
    error = std::string("cannot close the video file: ") + std::strerror(closed);
    ok = false;
  }
  return ok;
}

}  // namespace vidgrab
