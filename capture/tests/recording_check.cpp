/*
 * Runs ffprobe and gst-launch-1.0 as shell commands on a recorded file and picks the facts the
 * tests compare out of their printed text. Both readers go through one helper that collects the
 * output and the exit status, then scan that output line by line. The full text is kept in the
 * result so that a failing test can show it.
 */
#include "capture/tests/recording_check.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace vidgrab::test {
namespace {

// A status of -1 means the command could not be started. Otherwise it is pclose's wait status, not
// a plain exit code, so callers compare it with 0 and nothing else.
std::string run(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return output;
  }
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  // The output has been read to its end before this, so the command cannot block on a full pipe
  // while pclose waits for it.
  status = ::pclose(pipe);
  return output;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The number after `key` in a caps line, 0 when missing.
int intField(const std::string& line, const std::string& key) {
  // atoi stops at the first character that is no digit, so "width=(int)160, height" gives 160.
  const size_t at = line.find(key);
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + key.size());
}

}  // namespace

ProbedVideo probeWithFfprobe(const std::string& path) {
  ProbedVideo video;
  int status = 0;
  // Counting frames makes ffprobe decode the stream, which gives a number independent of the one
  // in the header.
  video.output = run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                     "stream=codec_name,width,height,nb_frames,nb_read_frames,duration "
                     "-of default=noprint_wrappers=1 " + quoted(path) + " 2>&1",
                     status);
  std::istringstream lines(video.output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    // Error messages share the stream with the results; a line without an equals sign is passed
    // over.
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "codec_name") video.codec = value;
    else if (key == "width") video.width = std::atoi(value.c_str());
    else if (key == "height") video.height = std::atoi(value.c_str());
    else if (key == "nb_frames") video.frames = std::atoll(value.c_str());
    else if (key == "nb_read_frames") video.decodedFrames = std::atoll(value.c_str());
    else if (key == "duration") video.durationSeconds = std::atof(value.c_str());
  }
  video.ok = status == 0 && !video.codec.empty();
  return video;
}

DemuxedVideo demuxWithGstreamer(const std::string& path) {
  DemuxedVideo video;
  int status = 0;
  video.output = run("gst-launch-1.0 -v filesrc location=" + quoted(path) +
                         " ! avidemux ! fakesink silent=false 2>&1",
                     status);
  const std::string capsMark = "fakesink0.GstPad:sink: caps = ";
  std::istringstream lines(video.output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t caps = line.find(capsMark);
    // Caps may be printed more than once; the first match wins.
    if (video.mediaType.empty() && caps != std::string::npos) {
      const size_t start = caps + capsMark.size();
      // The type ends at the first comma. Without one, find returns npos and the length is still
      // large enough for substr to take the rest of the line.
      video.mediaType = line.substr(start, line.find(',', start) - start);
      video.width = intField(line, "width=(int)");
      video.height = intField(line, "height=(int)");
    }
    // With silent=false the sink reports each buffer it receives in such a message.
    if (line.find("last-message = chain") != std::string::npos) ++video.buffers;
  }
  video.ok = status == 0 && !video.mediaType.empty();
  return video;
}

}  // namespace vidgrab::test
