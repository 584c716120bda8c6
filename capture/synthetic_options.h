#pragma once
// Settings of the synthetic camera, read from a text such as
//   "sizes=160x120,320x240;fps=15;pattern=square;format=yuyv422;stall=20;realtime=1"
// ("1" alone gives the defaults). Keys:
//   sizes     the sizes it offers, the first being its current format   (default: the presets)
//   fps       frames per second, 1..240                                  (30)
//   pattern   square (a red square moving over grey) or bars (colour bars)  (square)
//   motion    pixels the square moves per frame, 0 keeps it at the top left  (4)
//   format    pixel format it delivers: yuyv422, yuv420p, rgb24, bgr24   (yuyv422)
//   stall     frames after which it stops delivering without an error    (never)
//   lost      frames after which reading fails as for an unplugged camera (never)
//   realtime  1: frames come at the frame rate of the clock; 0: as fast as they are read (1)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace vidgrab {

struct FrameSize {
  int width = 0;
  int height = 0;
  bool operator==(const FrameSize&) const = default;
};

enum class SyntheticPattern { Square, Bars };

struct SyntheticOptions {
  std::vector<FrameSize> sizes;
  int fps = 30;
  SyntheticPattern pattern = SyntheticPattern::Square;
  int motion = 4;
  AVPixelFormat format = AV_PIX_FMT_YUYV422;
  int stallAfter = -1;
  int lostAfter = -1;
  bool realtime = true;
};

// Parses the settings text; on a fault returns nothing and says why in `error`.
std::optional<SyntheticOptions> parseSyntheticOptions(std::string_view text, std::string& error);

// The offered size nearest to the requested one (least |dw| + |dh|; the earlier one on a tie).
FrameSize nearestSize(const std::vector<FrameSize>& offered, int width, int height);

}  // namespace vidgrab
