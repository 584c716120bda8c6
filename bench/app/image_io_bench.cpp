// JPEG views of the remote camera (320 x 240 and 640 x 480, sent every frame): our encoder and
// decoder (libjpeg-turbo through its libjpeg interface, BGR bottom-up rows) beside TurboJPEG's
// own compress and decompress calls, which are what libjpeg-turbo's tjbench measures, on the
// same pixels, quality 75, 4:2:0, in the same run. Ours is measured with the program's
// optimised Huffman tables and without (TurboJPEG has no optimised mode in this version).

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/images/codecs.h"
#include "app/images/dib24_bitmap.h"
#include "image_files.h"

namespace {

using orvo::app::CDib24Bitmap;

constexpr int kQuality = 75;

// aero1.jpg (640 x 480) as a view of `width` x `height` (every second pixel for 320 x 240).
const CDib24Bitmap& View(int width) {
  static CDib24Bitmap views[2];
  CDib24Bitmap& view = views[width == 320 ? 0 : 1];
  if (view.IsEmpty()) {
    const auto rgb = orvo::testsupport::LoadRgb(orvo::testsupport::TestDataPath("images/aero1.jpg"));
    if (!rgb || rgb->width != 640) throw std::runtime_error("aero1.jpg missing");
    const int step = 640 / width;
    view.Create(width, width * 3 / 4);
    for (int y = 0; y < view.Height(); ++y) {
      std::uint8_t* row = view.TopRow(y);
      for (int x = 0; x < view.Width(); ++x) {
        const std::uint8_t* p = rgb->rgb.data() + 3 * (static_cast<std::size_t>(y * step) * 640 + x * step);
        row[3 * x] = p[2];
        row[3 * x + 1] = p[1];
        row[3 * x + 2] = p[0];
      }
    }
  }
  return view;
}

std::vector<std::uint8_t> OurJpeg(const CDib24Bitmap& view, bool optimize) {
  std::vector<std::uint8_t> jpeg;
  std::string error;
  orvo::app::codecs::EncodeJpeg(view, kQuality, 0, jpeg, error, optimize);
  return jpeg;
}

void BM_OurEncode(benchmark::State& state) {
  const CDib24Bitmap& view = View(static_cast<int>(state.range(0)));
  const bool optimize = state.range(1) != 0;
  std::size_t bytes = 0;
  for (auto _ : state) bytes = OurJpeg(view, optimize).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OurEncode)->ArgNames({"width", "optimize"})->Args({320, 1})->Args({320, 0})->Args({640, 1})->Args({640, 0})->Unit(benchmark::kMicrosecond);

void BM_TurboJpegEncode(benchmark::State& state) {
  const CDib24Bitmap& view = View(static_cast<int>(state.range(0)));
  tjhandle handle = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  for (auto _ : state) {
    tjCompress2(handle, view.Bits(), view.Width(), view.RowBytes(), view.Height(), TJPF_BGR, &buffer, &size,
                TJSAMP_420, kQuality, TJFLAG_BOTTOMUP);
  }
  state.counters["bytes"] = static_cast<double>(size);
  tjFree(buffer);
  tjDestroy(handle);
}
BENCHMARK(BM_TurboJpegEncode)->ArgName("width")->Arg(320)->Arg(640)->Unit(benchmark::kMicrosecond);

void BM_OurDecode(benchmark::State& state) {
  const std::vector<std::uint8_t> jpeg = OurJpeg(View(static_cast<int>(state.range(0))), true);
  CDib24Bitmap out;
  std::string error;
  for (auto _ : state) orvo::app::codecs::DecodeJpeg(jpeg, out, error);
}
BENCHMARK(BM_OurDecode)->ArgName("width")->Arg(320)->Arg(640)->Unit(benchmark::kMicrosecond);

void BM_TurboJpegDecode(benchmark::State& state) {
  const CDib24Bitmap& view = View(static_cast<int>(state.range(0)));
  const std::vector<std::uint8_t> jpeg = OurJpeg(view, true);
  tjhandle handle = tjInitDecompress();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(view.Size()));
  for (auto _ : state) {
    tjDecompress2(handle, jpeg.data(), jpeg.size(), out.data(), view.Width(), view.RowBytes(), view.Height(),
                  TJPF_BGR, TJFLAG_BOTTOMUP);
  }
  tjDestroy(handle);
}
BENCHMARK(BM_TurboJpegDecode)->ArgName("width")->Arg(320)->Arg(640)->Unit(benchmark::kMicrosecond);

}  // namespace
