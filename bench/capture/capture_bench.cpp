// Capture library figures: colour conversion and frame grab cost against the frame period, and
// each encoder's speed against real time, at 160x120, 320x240 and 640x480.
//
// Counters: "pct_period" is the share (percent) of a 30 frames-per-second period (33.3 ms) that
// one frame costs;
// "rt_factor" is how many times faster than real time (at 30 frames per second) frames are
// converted and encoded: below 1 the encoder cannot keep up.

#include "capture/avi_writer.h"
#include "capture/capture_graph.h"
#include "capture/compressor_table.h"
#include "capture/ffmpeg_source.h"
#include "capture/synthetic_camera.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vidgrab {
namespace {

constexpr double kPeriodSeconds = 1.0 / 30;
const FrameSize kSizes[] = {{160, 120}, {320, 240}, {640, 480}};

SyntheticOptions cameraOptions(FrameSize size, bool realtime) {
  std::string error;
  auto options = *parseSyntheticOptions("1", error);
  options.sizes = {size};
  options.realtime = realtime;
  return options;
}

// Frames of the moving square as a webcam would deliver them (YUYV 4:2:2).
std::vector<FramePtr> cameraFrames(FrameSize size, int count) {
  SyntheticCamera camera(cameraOptions(size, false), OpenRequest{}, steadyClock());
  std::vector<FramePtr> frames;
  std::string error;
  for (int i = 0; i < count; ++i) {
    SourceFrame frame;
    if (camera.read(frame, error) != ReadResult::Frame) break;
    frames.push_back(std::move(frame.frame));
  }
  return frames;
}

// Real time from construction to the end of the timed loop.
class Stopwatch {
 public:
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  }

 private:
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Time per frame in percent of the frame period.
void perPeriod(benchmark::State& state, const Stopwatch& watch) {
  state.counters["pct_period"] = 100 * watch.seconds() / double(state.iterations()) / kPeriodSeconds;
}

// Converting a camera frame into the caller's bottom-up BGR rows.
void BM_ConvertToBgr(benchmark::State& state) {
  const FrameSize size = kSizes[state.range(0)];
  const auto frames = cameraFrames(size, 1);
  const FrameLayout layout = paddedLayout(size.width, size.height);
  std::vector<uint8_t> buffer(size_t(layout.bytes()));
  FrameConverter converter;
  Stopwatch watch;
  for (auto _ : state) {
    converter.toBottomUpBgr(*frames[0], buffer.data(), layout, false);
    benchmark::DoNotOptimize(buffer.data());
  }
  perPeriod(state, watch);
  state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
}
BENCHMARK(BM_ConvertToBgr)->DenseRange(0, 2);

// What the synthetic camera itself costs per frame (part of the grab figure below).
void BM_SyntheticFrame(benchmark::State& state) {
  const FrameSize size = kSizes[state.range(0)];
  SyntheticCamera camera(cameraOptions(size, false), OpenRequest{}, steadyClock());
  std::string error;
  Stopwatch watch;
  for (auto _ : state) {
    SourceFrame frame;
    camera.read(frame, error);
    benchmark::DoNotOptimize(frame.frame.get());
  }
  perPeriod(state, watch);
  state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
}
BENCHMARK(BM_SyntheticFrame)->DenseRange(0, 2);

// A single doCapture on a camera that has its frame ready (the synthetic camera running free):
// read, convert and hand over, from request to return.
void BM_GrabFrame(benchmark::State& state) {
  const FrameSize size = kSizes[state.range(0)];
  struct Catalog final : DeviceCatalog {
    FrameSize size;
    std::vector<DeviceInfo> list() override { return {{"Synthetic Camera", "synthetic:0"}}; }
    std::unique_ptr<FrameSource> open(const char*, const OpenRequest& request,
                                      std::shared_ptr<CaptureClock> clock,
                                      std::string&) override {
      return std::make_unique<SyntheticCamera>(cameraOptions(size, live), request, clock);
    }
    bool live = false;
  };
  auto catalog = std::make_shared<Catalog>();
  catalog->size = size;
  catalog->live = state.range(1) != 0;
  CaptureEnvironment environment;
  environment.clock = steadyClock();
  environment.devices = catalog;
  CCaptureGraph graph(environment);
  int width = 0, height = 0;
  graph.getDevice(nullptr, 0, &width, &height, -1, nullptr, 0, 0, 0, 0, 0);
  std::vector<uint8_t> buffer(size_t(paddedLayout(width, height).bytes()));
  int64_t grabbed = 0;
  Stopwatch watch;
  for (auto _ : state) {
    grabbed += graph.doCapture(1000, buffer.data(), long(buffer.size()));
  }
  const double seconds = watch.seconds();
  graph.resetDevice();
  state.counters["grabbed"] = double(grabbed);
  if (state.range(1)) {
    // Back-to-back grabs from a live 30 fps camera: 30 a second when no frame is missed.
    state.counters["frames_per_s"] = double(grabbed) / seconds;
  } else {
    perPeriod(state, watch);
  }
  state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height) +
                 (state.range(1) ? " live 30 fps" : " frame ready"));
}
BENCHMARK(BM_GrabFrame)->ArgsProduct({{0, 1, 2}, {0}})->UseRealTime();
BENCHMARK(BM_GrabFrame)->ArgsProduct({{0, 1, 2}, {1}})->Iterations(60)->UseRealTime();

// Real pictures for the encoders: the distinct pictures of the test clip, scaled to `size` and
// delivered as YUYV 4:2:2 like a webcam's.
std::vector<FramePtr> clipFrames(FrameSize size, int count) {
  std::string error;
  auto clip = FfmpegSource::openClip(std::string(ORVO_TESTDATA_DIR) + "/video/tree.avi", false,
                                     steadyClock(), error);
  std::vector<FramePtr> frames;
  FrameConverter converter;
  const AVBufferRef* last = nullptr;
  while (clip && int(frames.size()) < count) {
    SourceFrame frame;
    if (clip->read(frame, error) != ReadResult::Frame) break;
    if (frame.frame->buf[0] == last || (last && frame.frame->buf[0]->buffer == last->buffer)) {
      continue;  // the same picture again
    }
    last = frame.frame->buf[0];
    FramePtr scaled = allocateFrame(size.width, size.height, AV_PIX_FMT_YUYV422);
    if (!scaled || !converter.toFrame(*frame.frame, *scaled)) break;
    frames.push_back(std::move(scaled));
    static std::vector<FramePtr> keep;  // keeps `last` alive while the clip is read
    keep.push_back(std::move(frame.frame));
  }
  return frames;
}

// Each encoder of the table (offered or not), per frame: conversion to its pixel format,
// encoding and writing into an AVI file.
void BM_Encoder(benchmark::State& state) {
  const CompressorEntry* entry =
      state.range(0) < 0 ? nullptr : &compressorTable()[size_t(state.range(0))];
  const FrameSize size = kSizes[state.range(1)];
  const std::string label = std::string(entry ? entry->friendlyName : "Uncompressed") + " " +
                            std::to_string(size.width) + "x" + std::to_string(size.height) +
                            (entry && !entry->offered ? " (not offered)" : "");
  if (entry && !avcodec_find_encoder_by_name(entry->encoderName)) {
    state.SkipWithError((label + ": encoder missing").c_str());
    return;
  }
  const auto frames = clipFrames(size, 30);
  if (frames.empty()) {
    state.SkipWithError("the test clip cannot be read");
    return;
  }
  AviWriter::Settings settings;
  settings.compressor = entry;
  settings.width = size.width;
  settings.height = size.height;
  settings.frameRate = {30, 1};
  settings.sourceFormat = AV_PIX_FMT_YUYV422;
  std::string error;
  auto writer = AviWriter::create(settings, error);
  const auto path = std::filesystem::temp_directory_path() / "vidgrab-bench.avi";
  if (!writer || !writer->begin(createOutputFile(path.string(), error), error)) {
    state.SkipWithError((label + ": " + error).c_str());
    return;
  }
  int64_t index = 0;
  Stopwatch watch;
  for (auto _ : state) {
    writer->writeFrame(*frames[size_t(index % int64_t(frames.size()))], index, error);
    ++index;
  }
  const double seconds = watch.seconds();
  writer->finish(error);
  std::filesystem::remove(path);
  state.counters["rt_factor"] = double(state.iterations()) * kPeriodSeconds / seconds;
  state.SetLabel(label);
}

void EncoderArguments(benchmark::internal::Benchmark* bench) {
  for (int size = 0; size < 3; ++size) {
    bench->Args({-1, size});
    for (int entry = 0; entry < int(compressorTable().size()); ++entry) bench->Args({entry, size});
  }
  bench->MinTime(0.5)->UseRealTime();
}
BENCHMARK(BM_Encoder)->Apply(EncoderArguments);

}  // namespace
}  // namespace vidgrab

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_ERROR);  // no encoder statistics between the figures
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
