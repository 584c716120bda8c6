/*
 * Reads pictures from a V4L2 device or a clip file and stamps them in microseconds. Both kinds
 * share open and decodeNext, which feeds packets to the decoder until a picture comes out.
 * readDevice takes its times from the stream, counted from the first stamped frame, while readClip
 * places pictures on evenly spaced slots, repeats them to fill gaps and loops at the end of the
 * file. The reading state has no lock, so read belongs to one thread at a time; interrupt may come
 * from another and ends its waits.
 */
#include "capture/ffmpeg_source.h"

#include "capture/capture_log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/opt.h>
}

namespace vidgrab {
namespace {

void registerDevices() {
  static std::once_flag once;
  std::call_once(once, [] { avdevice_register_all(); });
}

// Rates stored as a rounded period (1000000/66667 for 15) are given back their simple form.
AVRational tidyFrameRate(AVRational rate) {
  // Without a usable rate 30 fps is assumed, which also keeps readClip from dividing by zero.
  if (rate.num <= 0 || rate.den <= 0) return {30, 1};
  const double fps = av_q2d(rate);
  const double whole = std::round(fps);
  if (whole >= 1 && std::fabs(fps - whole) < 0.01) return {int(whole), 1};
  // Catches the rates that are a whole number times 1000/1001: 29.97 gives 30 here and is returned
  // as 30000/1001. Other rates become a small fraction, such as 25/2 for 12.5.
  const double ntsc = std::round(fps * 1.001);
  if (std::fabs(fps - ntsc * 1000 / 1001) < 0.01) return {int(ntsc) * 1000, 1001};
  return av_d2q(fps, 1001);
}

// How long a non-blocking device read waits before it tries again.
constexpr auto kDevicePoll = std::chrono::milliseconds(5);

}  // namespace

FfmpegSource::FfmpegSource(Kind kind, std::shared_ptr<CaptureClock> clock)
    : m_kind(kind), m_clock(std::move(clock)), m_packet(av_packet_alloc()) {}

FfmpegSource::~FfmpegSource() = default;

// FFmpeg polls this during blocking operations and gives up when it returns 1. It reads
// m_interrupted without taking m_mutex.
int FfmpegSource::interruptCallback(void* self) {
  return static_cast<FfmpegSource*>(self)->m_interrupted.load() ? 1 : 0;
}

std::unique_ptr<FfmpegSource> FfmpegSource::openDevice(const std::string& path,
                                                       const OpenRequest& request,
                                                       std::shared_ptr<CaptureClock> clock,
                                                       std::string& error) {
  // Must come before the lookup, which finds device inputs only after they are registered.
  registerDevices();
  const AVInputFormat* v4l2 = av_find_input_format("video4linux2");
  if (!v4l2) {
    error = "FFmpeg has no video4linux2 input";
    return nullptr;
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "use_libv4l2", "1", 0);
  if (request.width > 0 && request.height > 0) {
    const std::string size = std::to_string(request.width) + "x" + std::to_string(request.height);
    av_dict_set(&options, "video_size", size.c_str(), 0);
  }
  if (request.fps > 0) av_dict_set(&options, "framerate", std::to_string(request.fps).c_str(), 0);

  std::unique_ptr<FfmpegSource> source(new FfmpegSource(Kind::Device, std::move(clock)));
  const bool opened = source->open(path, v4l2, &options, error);
  // Needed on success too: avformat_open_input leaves the options it did not use in the
  // dictionary.
  av_dict_free(&options);
  if (!opened) return nullptr;
  source->m_format.live = true;
  // Another size than the one asked for is logged, not treated as a failure; callers must go by
  // format().
  if (request.width > 0 && (source->m_format.width != request.width ||
                            source->m_format.height != request.height)) {
    logError("%s delivers %dx%d instead of %dx%d", path.c_str(), source->m_format.width,
             source->m_format.height, request.width, request.height);
  }
  return source;
}

std::unique_ptr<FfmpegSource> FfmpegSource::openClip(const std::string& path, bool realtime,
                                                     std::shared_ptr<CaptureClock> clock,
                                                     std::string& error) {
  std::unique_ptr<FfmpegSource> source(new FfmpegSource(Kind::Clip, std::move(clock)));
  source->m_realtime = realtime;
  if (!source->open(path, nullptr, nullptr, error)) return nullptr;
  source->m_format.live = realtime;
  return source;
}

bool FfmpegSource::open(const std::string& url, const AVInputFormat* inputFormat,
                        AVDictionary** options, std::string& error) {
  if (!m_packet) {
    error = "out of memory";
    return false;
  }
  AVFormatContext* input = avformat_alloc_context();
  if (!input) {
    error = "out of memory";
    return false;
  }
  // FFmpeg keeps this address, so the object must stay in place while the input is open.
  input->interrupt_callback = {&FfmpegSource::interruptCallback, this};
  // Device reads then return EAGAIN instead of blocking, and decodeNext waits in pause, where
  // interrupt can wake it.
  if (m_kind == Kind::Device) input->flags |= AVFMT_FLAG_NONBLOCK;
  int result = avformat_open_input(&input, url.c_str(), inputFormat, options);
  if (result < 0) {
    error = "cannot open " + url + ": " + avErrorText(result);
    return false;  // avformat_open_input freed the context
  }
  m_input.reset(input);

  if (m_kind == Kind::Clip) {
    // Reads ahead in the file to fill in what its header leaves out, such as the frame rate.
    result = avformat_find_stream_info(input, nullptr);
    if (result < 0) {
      error = "cannot read " + url + ": " + avErrorText(result);
      return false;
    }
  }
  const AVCodec* codec = nullptr;
  m_stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (m_stream < 0 || !codec) {
    error = url + " has no video that can be decoded";
    return false;
  }
  const AVStream* stream = input->streams[m_stream];
  m_decoder.reset(avcodec_alloc_context3(codec));
  if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), stream->codecpar) < 0) {
    error = "cannot set up the decoder of " + url;
    return false;
  }
  m_decoder->pkt_timebase = stream->time_base;
  result = avcodec_open2(m_decoder.get(), codec, nullptr);
  if (result < 0) {
    error = "cannot open the decoder of " + url + ": " + avErrorText(result);
    return false;
  }

  m_format.width = m_decoder->width;
  m_format.height = m_decoder->height;
  m_format.pixelFormat = m_decoder->pix_fmt;
  m_format.frameRate = tidyFrameRate(stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate
                                                                    : stream->r_frame_rate);
  if (m_format.width <= 0 || m_format.height <= 0) {
    error = url + " reports no picture size";
    return false;
  }
  return true;
}

bool FfmpegSource::interrupted() {
  return m_interrupted.load();
}

void FfmpegSource::interrupt() {
  // Setting the flag under the lock closes the gap between a waiter's check and its sleep, where
  // the notification would be lost. None of these methods clears the flags again, so later reads
  // return Interrupted.
  std::lock_guard lock(m_mutex);
  m_interruptFlag = true;
  m_interrupted = true;
  m_wake.notify_all();
}

bool FfmpegSource::pause(int64_t dueUs, bool onClock) {
  std::unique_lock lock(m_mutex);
  // Clip timing follows the supplied clock, so a test clock can drive it. Device polling waits in
  // real time and ignores dueUs. The result is false when interrupted.
  if (onClock) {
    m_clock->waitUntil(lock, m_wake, dueUs, [this] { return m_interruptFlag; });
  } else {
    m_wake.wait_for(lock, kDevicePoll, [this] { return m_interruptFlag; });
  }
  return !m_interruptFlag;
}

int64_t FfmpegSource::streamUs(const AVFrame& frame) const {
  const AVStream* stream = m_input->streams[m_stream];
  int64_t stamp = frame.best_effort_timestamp;
  if (stamp == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  // Streams need not start at 0. With a time base of 1/90000, a start of 900000 and a stamp of
  // 903000, the result is 3000 ticks, or 33,333 us.
  if (stream->start_time != AV_NOPTS_VALUE) stamp -= stream->start_time;
  return av_rescale_q(stamp, stream->time_base, AVRational{1, 1000000});
}

bool FfmpegSource::restartClip(std::string& error) {
  const AVStream* stream = m_input->streams[m_stream];
  // The next pass continues the slot numbers: if the first pass ended on slot 99, its successor
  // starts at 100 and times keep rising.
  m_loopBase += m_lastSlotInLoop + 1;
  m_lastSlotInLoop = -1;
  const int result = av_seek_frame(m_input.get(), m_stream,
                                   stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time,
                                   AVSEEK_FLAG_BACKWARD);
  if (result < 0) {
    error = "cannot rewind the clip: " + avErrorText(result);
    return false;
  }
  // The decoder has reached its end state and would refuse new packets without this flush.
  avcodec_flush_buffers(m_decoder.get());
  return true;
}

ReadResult FfmpegSource::decodeNext(FramePtr& decoded, std::string& error) {
  decoded.reset(av_frame_alloc());
  if (!decoded) {
    error = "out of memory";
    return ReadResult::Failed;
  }
  // Local to this call, although draining can span several. That works because the decoder
  // remembers the null packet and hands out its remaining frames before it reports EOF again.
  bool draining = false;
  while (true) {
    if (interrupted()) return ReadResult::Interrupted;

    // Asked before new input is read, so that a packet is sent only when the decoder wants one.
    int result = avcodec_receive_frame(m_decoder.get(), decoded.get());
    if (result == 0) return ReadResult::Frame;
    if (result == AVERROR_EOF) {
      // The slot test demands at least one picture in this pass; a clip that yields none fails
      // instead of looping forever.
      if (m_kind == Kind::Clip && m_lastSlotInLoop >= 0 && restartClip(error)) {
        draining = false;
        continue;
      }
      if (error.empty()) error = "the camera's stream ended";
      return ReadResult::Failed;
    }
    if (result != AVERROR(EAGAIN)) {
      error = "cannot decode a frame: " + avErrorText(result);
      return ReadResult::Failed;
    }
    if (draining) continue;

    result = av_read_frame(m_input.get(), m_packet.get());
    if (result == AVERROR(EAGAIN)) {
      if (!pause(0, false)) return ReadResult::Interrupted;
      continue;
    }
    if (result == AVERROR_EOF) {
      avcodec_send_packet(m_decoder.get(), nullptr);  // let the decoder hand out what it holds
      draining = true;
      continue;
    }
    if (result < 0) {
      // An interrupted read also comes back as an error code, so the flag decides which result to
      // report.
      if (interrupted()) return ReadResult::Interrupted;
      error = "cannot read from the camera: " + avErrorText(result);
      return ReadResult::Failed;
    }
    if (m_packet->stream_index == m_stream) {
      result = avcodec_send_packet(m_decoder.get(), m_packet.get());
      // A damaged packet is skipped and reading goes on with the next one.
      if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA) {
        av_packet_unref(m_packet.get());
        error = "cannot decode a frame: " + avErrorText(result);
        return ReadResult::Failed;
      }
    }
    // Each packet read holds a reference that must be dropped, including packets of other streams
    // such as sound.
    av_packet_unref(m_packet.get());
  }
}

ReadResult FfmpegSource::read(SourceFrame& frame, std::string& error) {
  return m_kind == Kind::Clip ? readClip(frame, error) : readDevice(frame, error);
}

ReadResult FfmpegSource::readDevice(SourceFrame& frame, std::string& error) {
  FramePtr decoded;
  const ReadResult result = decodeNext(decoded, error);
  if (result != ReadResult::Frame) return result;
  const int64_t stamp = streamUs(*decoded);
  int64_t timeUs;
  if (stamp == AV_NOPTS_VALUE) {
    // A frame without a stamp is placed one frame period after the previous one, 33,333 us at 30
    // fps.
    timeUs = m_lastUs + av_rescale_q(1, av_inv_q(m_format.frameRate), AVRational{1, 1000000});
  } else {
    if (m_firstUs == AV_NOPTS_VALUE) m_firstUs = stamp;
    timeUs = stamp - m_firstUs;
  }
  m_lastUs = timeUs;
  frame.frame = std::move(decoded);
  frame.timeUs = timeUs;
  return ReadResult::Frame;
}

ReadResult FfmpegSource::readClip(SourceFrame& frame, std::string& error) {
  const AVRational rate = m_format.frameRate;
  const int64_t scale = int64_t(rate.den) * 1000000;
  if (!m_pending) {
    const ReadResult result = decodeNext(m_pending, error);
    if (result != ReadResult::Frame) {
      m_pending.reset();
      return result;
    }
    const int64_t stamp = streamUs(*m_pending);
    // Rounds to the nearest slot. At 25 fps scale is 1,000,000, so a stamp of 79,000 us gives
    // 2,475,000 / 1,000,000 = slot 2. A picture without a stamp takes the slot after the last one.
    const int64_t slot = stamp == AV_NOPTS_VALUE ? m_lastSlotInLoop + 1
                                                 : (stamp * rate.num + scale / 2) / scale;
    // Slots must rise strictly within a pass: two pictures that both round to slot 4 go to 4 and
    // 5, so neither is dropped.
    m_lastSlotInLoop = std::max(m_lastSlotInLoop + 1, slot);
    m_pendingSlot = m_loopBase + m_lastSlotInLoop;
  }

  // The file's next picture when its slot has come, else the last one again.
  const int64_t slot = m_nextSlot;
  FramePtr out;
  // With pictures on slots 0 and 3, reads 0 to 2 return the first and read 3 the second. The very
  // first picture goes out at once, even if its slot is later. Clones share the pixels by
  // reference count, so repeating a picture copies no image data.
  if (m_pendingSlot <= slot || !m_held) {
    out = std::move(m_pending);
    m_held.reset(av_frame_clone(out.get()));
  } else {
    out.reset(av_frame_clone(m_held.get()));
  }
  if (!out) {
    error = "out of memory";
    return ReadResult::Failed;
  }
  m_nextSlot = slot + 1;
  const int64_t timeUs = slot * scale / rate.num;

  if (m_realtime) {
    // Due times are counted from the first read, so one late frame does not push back those that
    // follow.
    if (m_startClockUs < 0) m_startClockUs = m_clock->nowUs();
    if (!pause(m_startClockUs + timeUs, true)) return ReadResult::Interrupted;
  }
  frame.frame = std::move(out);
  frame.timeUs = timeUs;
  return ReadResult::Frame;
}

}  // namespace vidgrab
