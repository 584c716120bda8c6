// CPU per recorded second of a behaviour's video recording (CVideoCapture::motionCapture from a
// camera into an AVI file, as the video action records) against the ffmpeg program encoding the
// same frames with the same codec settings.
//
// The camera is the synthetic one delivering BGR frames as fast as they are read (so the
// figures do not wait for real time); ffmpeg reads the same frames from a raw file in the page
// cache. Both convert BGR to the encoder's format with swscale and encode with one thread.
// Counter "cpu_ms_per_s": CPU milliseconds (user + system, every thread) per second of video at
// 15 frames per second. The ffmpeg program's start-up (one frame) and the synthetic camera's
// own cost (rendering and handing over frames, without recording) are measured on their own, so
// that fixed costs and the camera's share can be told apart from the encoding path.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/video_capture.h"

extern char** environ;

namespace {

constexpr int kFps = 15;
// Long enough that the ffmpeg program's start-up weighs little; it loops 10 s of raw frames.
constexpr int kSeconds = 60;
constexpr int kRawSeconds = 10;

struct Codec {
  const char* name;                 // our compressor's friendly name, null: uncompressed
  std::vector<std::string> ffmpeg;  // the same settings for the ffmpeg program
};

// MPEG-4 Visual at its default quality 75 is quantiser 31 - 75 * 29 / 100 = 10, a key frame every
// 15 frames, no B-frames; uncompressed is BGR rows.
const Codec kCodecs[] = {
    {"MPEG-4 Visual", {"-c:v", "mpeg4", "-qscale:v", "10", "-g", "15", "-bf", "0", "-pix_fmt", "yuv420p"}},
    {nullptr, {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}},
};

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

std::string SyntheticDevice() {
  std::string name;
  CVideoCapture capture;
  capture.enumCaptureDevices(
      [](void* user, const char*, const char* display) {
        if (std::string(display).rfind("synthetic", 0) != 0) return 1;
        *static_cast<std::string*>(user) = display;
        return 0;
      },
      &name);
  return name;
}

CVideoCapture::CaptureResolution Preset(int width) {
  return width == 640 ? CVideoCapture::CR_640X480 : CVideoCapture::CR_320X240;
}

std::string Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/orvo-recording-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made != nullptr ? made : "/tmp");
  }();
  return folder;
}

// The camera's first frames, top row first, as one raw BGR file for ffmpeg.
std::string RawFrames(int width, int height) {
  const std::string path = Folder() + "/frames-" + std::to_string(width) + ".bgr";
  if (std::filesystem::exists(path)) return path;
  CVideoCapture capture;
  int w = width, h = height;
  if (capture.getDevice(SyntheticDevice().c_str(), Preset(width), &w, &h, kFps, nullptr, 0, 0, 0, 0, 0) == 0) return {};
  const std::size_t row = static_cast<std::size_t>(w) * 3;
  std::vector<unsigned char> frame(row * static_cast<std::size_t>(h));
  FILE* file = std::fopen(path.c_str(), "wbe");
  for (int i = 0; i < kFps * kRawSeconds; ++i) {
    if (capture.doCapture(2000, frame.data(), static_cast<long>(frame.size())) == 0) break;
    for (int y = h - 1; y >= 0; --y) std::fwrite(frame.data() + static_cast<std::size_t>(y) * row, 1, row, file);
  }
  std::fclose(file);
  return path;
}

// Runs the ffmpeg program on `frames` frames; its CPU seconds (or -1).
double FfmpegCpu(int width, int height, const Codec& codec, int frames) {
  const std::string input = RawFrames(width, height);
  std::vector<std::string> args = {"ffmpeg",
                                   "-nostdin",
                                   "-loglevel",
                                   "error",
                                   "-y",
                                   "-f",
                                   "rawvideo",
                                   "-pix_fmt",
                                   "bgr24",
                                   "-s",
                                   std::to_string(width) + "x" + std::to_string(height),
                                   "-r",
                                   std::to_string(kFps),
                                   "-stream_loop",
                                   "-1",
                                   "-i",
                                   input,
                                   "-frames:v",
                                   std::to_string(frames),
                                   "-threads",
                                   "1"};
  args.insert(args.end(), codec.ffmpeg.begin(), codec.ffmpeg.end());
  args.push_back(Folder() + "/ffmpeg.avi");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return CpuSeconds(usage);
}

void BM_RecordVideo(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = width * 3 / 4;
  const Codec& codec = kCodecs[state.range(1)];
  const std::string device = SyntheticDevice();
  const std::string path = Folder() + "/ours.avi";
  double cpu = 0;
  for (auto _ : state) {
    CVideoCapture capture;
    int w = width, h = height;
    const double start = ProcessCpuSeconds();
    if (capture.motionCapture(device.c_str(), path.c_str(), kSeconds * 1000, Preset(width), &w, &h, kFps, codec.name, 0,
                              -1, -1, nullptr, 0, 0, 0, 0, 0, nullptr, 0) == 0) {
      state.SkipWithError("motionCapture failed");
      return;
    }
    int event = 0;
    while ((event = capture.checkEvent()) == 0) {
    }
    capture.resetDevice();
    cpu += ProcessCpuSeconds() - start;
    if (event != 1) state.SkipWithError("the recording failed");
  }
  state.counters["cpu_ms_per_s"] = 1000 * cpu / static_cast<double>(state.iterations()) / kSeconds;
  state.SetLabel(codec.name != nullptr ? codec.name : "uncompressed");
}

// The synthetic camera alone: what rendering its frames costs (a real camera's driver does this
// part), to tell the recording's own share apart.
void BM_CameraOnly(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const std::string device = SyntheticDevice();
  double cpu = 0;
  for (auto _ : state) {
    CVideoCapture capture;
    int w = width, h = width * 3 / 4;
    const double start = ProcessCpuSeconds();
    if (capture.getDevice(device.c_str(), Preset(width), &w, &h, kFps, nullptr, 0, 0, 0, 0, 0) == 0) {
      state.SkipWithError("getDevice failed");
      return;
    }
    std::vector<unsigned char> frame(static_cast<std::size_t>(w) * 3 * static_cast<std::size_t>(h));
    for (int i = 0; i < kFps * kSeconds; ++i) capture.doCapture(2000, frame.data(), static_cast<long>(frame.size()));
    capture.resetDevice();
    cpu += ProcessCpuSeconds() - start;
  }
  state.counters["cpu_ms_per_s"] = 1000 * cpu / static_cast<double>(state.iterations()) / kSeconds;
}

void BM_FfmpegEncode(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const Codec& codec = kCodecs[state.range(1)];
  const int frames = state.range(2) != 0 ? kFps * kSeconds : 1;
  double cpu = 0;
  for (auto _ : state) {
    const double used = FfmpegCpu(width, width * 3 / 4, codec, frames);
    if (used < 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    cpu += used;
  }
  state.counters[frames > 1 ? "cpu_ms_per_s" : "cpu_ms_startup"] =
      1000 * cpu / static_cast<double>(state.iterations()) / (frames > 1 ? kSeconds : 1);
  state.SetLabel(codec.name != nullptr ? codec.name : "uncompressed");
}

BENCHMARK(BM_RecordVideo)
    ->ArgsProduct({{320, 640}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CameraOnly)->Arg(320)->Arg(640)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegEncode)
    ->ArgsProduct({{320, 640}, {0, 1}, {1, 0}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The synthetic camera, delivering BGR as fast as it is read, and nothing of the machine's.
  ::setenv("ORVO_SYNTHETIC_CAMERA", "sizes=320x240,640x480;fps=15;format=bgr24;realtime=0", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
