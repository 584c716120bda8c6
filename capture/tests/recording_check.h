#pragma once
// Reading a recorded AVI file back with two independent readers: FFmpeg's ffprobe, and
// GStreamer's AVI demuxer.

#include <cstdint>
#include <string>

namespace vidgrab::test {

struct ProbedVideo {
  bool ok = false;
  std::string codec;  // FFmpeg's codec name
  int width = 0;
  int height = 0;
  int64_t frames = 0;         // as the header says
  int64_t decodedFrames = 0;  // as counted by decoding
  double durationSeconds = 0;
  std::string output;         // what ffprobe printed
};

struct DemuxedVideo {
  bool ok = false;
  std::string mediaType;  // GStreamer caps name, e.g. "video/x-h264"
  int width = 0;
  int height = 0;
  int64_t buffers = 0;    // frames the demuxer handed out
  std::string output;
};

ProbedVideo probeWithFfprobe(const std::string& path);
DemuxedVideo demuxWithGstreamer(const std::string& path);

}  // namespace vidgrab::test
