/*
 * Maps a resolution number to a frame size: 1 to 6 pick a preset, 7 takes the custom size if both
 * sides are positive, and the rest give 0 x 0.
 */
#include "capture/resolution.h"

namespace vidgrab {

FrameSize requestedSize(int resolution, int customWidth, int customHeight) {
  static constexpr FrameSize kPresets[] = {{0, 0},     {640, 480}, {352, 288}, {320, 240},
                                           {176, 144}, {160, 120}, {80, 60}};
  constexpr int kCustom = 7;
  if (resolution == kCustom) {
    if (customWidth > 0 && customHeight > 0) return {customWidth, customHeight};
    return {0, 0};
  }
  if (resolution > 0 && resolution < kCustom) return kPresets[resolution];
  return {0, 0};
}

}  // namespace vidgrab
