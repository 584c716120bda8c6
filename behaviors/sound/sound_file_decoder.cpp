/*
 * Turns an audio file into 16-bit PCM by chaining FFmpeg's demuxer, decoder and resampler. Open
 * builds the chain and fixes the output format; it must succeed before Next is called. Each Next
 * pulls until it has samples, feeding packets only when the decoder asks for more. At the end of
 * the file the decoder is drained first and the resampler after it, so the tail of the sound is
 * not lost.
 */
#include "behaviors/sound/sound_file_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace orvo::behaviors {

struct CSoundFileDecoder::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  bool flushed = false;  // the end of the file was handed to the decoder

  // The free functions accept null pointers, so an Open that failed halfway is released by this
  // same destructor.
  ~State() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

namespace {

// Returns false so that callers can fail in one statement; either output pointer may be null.
bool Failed(int err, int* code, std::string* error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  if (code != nullptr) *code = err;
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

CSoundFileDecoder::CSoundFileDecoder() = default;
// Defined here because unique_ptr needs the complete State to delete it.
CSoundFileDecoder::~CSoundFileDecoder() = default;

bool CSoundFileDecoder::Open(const std::string& path, int* code, std::string* error) {
  // A fresh State releases whatever an earlier Open held.
  m_state = std::make_unique<State>();
  State& s = *m_state;
  int err = avformat_open_input(&s.format, path.c_str(), nullptr, nullptr);
  if (err < 0) return Failed(err, code, error);
  if ((err = avformat_find_stream_info(s.format, nullptr)) < 0) return Failed(err, code, error);
  const AVCodec* decoder = nullptr;
  s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (s.stream < 0) return Failed(s.stream, code, error);
  s.codec = avcodec_alloc_context3(decoder);
  if (s.codec == nullptr) return Failed(AVERROR(ENOMEM), code, error);
  if ((err = avcodec_parameters_to_context(s.codec, s.format->streams[s.stream]->codecpar)) < 0 ||
      (err = avcodec_open2(s.codec, decoder, nullptr)) < 0) {
    return Failed(err, code, error);
  }
  if (s.codec->sample_rate <= 0 || s.codec->ch_layout.nb_channels <= 0) return Failed(AVERROR_INVALIDDATA, code, error);
  AVChannelLayout in{};
  // An unspecified order gives a channel count without speaker positions, so the default layout
  // for that count is assumed, such as stereo for 2.
  if (s.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&in, s.codec->ch_layout.nb_channels);
  } else {
    av_channel_layout_copy(&in, &s.codec->ch_layout);
  }
  AVChannelLayout out{};
  // Six channels become two and mono stays mono. The rate is the same on both sides, so only the
  // layout and the sample format are converted.
  av_channel_layout_default(&out, std::min(in.nb_channels, 2));
  err = swr_alloc_set_opts2(&s.resampler, &out, AV_SAMPLE_FMT_S16, s.codec->sample_rate, &in, s.codec->sample_fmt,
                            s.codec->sample_rate, 0, nullptr);
  // The channel count has to be read before the layouts are reset below.
  m_format = platform::PcmFormat{static_cast<unsigned>(s.codec->sample_rate), static_cast<unsigned>(out.nb_channels)};
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  if (err < 0 || (err = swr_init(s.resampler)) < 0) return Failed(err, code, error);
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (s.packet == nullptr || s.frame == nullptr) return Failed(AVERROR(ENOMEM), code, error);
  return true;
}

bool CSoundFileDecoder::Next(std::vector<std::int16_t>& samples, int* code) {
  samples.clear();
  if (code != nullptr) *code = 0;
  if (!m_state || m_state->codec == nullptr) return false;
  State& s = *m_state;
  for (;;) {
    int err = avcodec_receive_frame(s.codec, s.frame);
    if (err == 0) {
      // This is an upper bound in frames per channel: room for 1152 stereo frames means 2304
      // values. The vector is cut to the converted count afterwards.
      const int room = swr_get_out_samples(s.resampler, s.frame->nb_samples);
      samples.resize(static_cast<std::size_t>(std::max(room, 0)) * m_format.channels);
      auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
      const int got = swr_convert(s.resampler, &out, room, const_cast<const std::uint8_t**>(s.frame->extended_data),
                                  s.frame->nb_samples);
      av_frame_unref(s.frame);
      if (got < 0) return Failed(got, code, nullptr);
      samples.resize(static_cast<std::size_t>(got) * m_format.channels);
      if (!samples.empty()) return true;
      // The resampler may take a frame and give nothing back yet; returning an empty result would
      // look like the end.
      continue;
    }
    // Reported once the decoder has been flushed and has handed out its last frame.
    if (err == AVERROR_EOF) {
      // What the resampler still holds.
      const int room = swr_get_out_samples(s.resampler, 0);
      if (room <= 0) return false;
      samples.resize(static_cast<std::size_t>(room) * m_format.channels);
      auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
      const int got = swr_convert(s.resampler, &out, room, nullptr, 0);
      samples.resize(static_cast<std::size_t>(std::max(got, 0)) * m_format.channels);
      return !samples.empty();
    }
    if (err != AVERROR(EAGAIN)) return Failed(err, code, nullptr);
    if (s.flushed) return false;
    // Feed the next packet of the audio stream, or the end of the file.
    err = av_read_frame(s.format, s.packet);
    if (err == AVERROR_EOF) {
      s.flushed = true;
      // A null packet switches the decoder to draining, so the frames it still holds come out in
      // the following rounds.
      avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (err < 0) return Failed(err, code, nullptr);
    // Packets of other streams, such as cover art, are dropped.
    if (s.packet->stream_index == s.stream) err = avcodec_send_packet(s.codec, s.packet);
    av_packet_unref(s.packet);
    // Invalid data in one packet does not end the sound; decoding goes on with the next packet.
    if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_INVALIDDATA) return Failed(err, code, nullptr);
  }
}

}  // namespace orvo::behaviors
