/*
 * Ties the lifetime of FFmpeg objects to unique_ptr, so that early returns on errors release them.
 * An AVFormatContext belongs in InputContextPtr only once avformat_open_input has succeeded, since
 * a failed open frees the context itself.
 */
#pragma once
// Owning handles for the FFmpeg objects the library uses, and FFmpeg's error text.

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace vidgrab {

// Most of FFmpeg's release functions take the address of a pointer and set it to null. Here that
// is the functor's own parameter, and unique_ptr does not call it for null.
struct AvFrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct AvPacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct AvCodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct AvInputClose {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct SwsContextFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using FramePtr = std::unique_ptr<AVFrame, AvFrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, AvPacketFree>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextFree>;
using InputContextPtr = std::unique_ptr<AVFormatContext, AvInputClose>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextFree>;

inline std::string avErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// A frame with its own pixel buffer; null when FFmpeg cannot allocate one.
inline FramePtr allocateFrame(int width, int height, AVPixelFormat format) {
  FramePtr frame(av_frame_alloc());
  if (!frame) return nullptr;
  // Size and format must be set first, because av_frame_get_buffer works out the planes from them.
  // If it fails, the FramePtr frees the bare frame.
  frame->width = width;
  frame->height = height;
  frame->format = format;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  return frame;
}

}  // namespace vidgrab
