#pragma once
// The resolution presets of CVideoCapture::CaptureResolution as sizes to ask a device for.

#include "capture/synthetic_options.h"

namespace vidgrab {

// 0 x 0 (keep the device's format) for CR_DEVICE_DEFAULT, values outside the table, and a custom
// size that is not positive.
FrameSize requestedSize(int resolution, int customWidth, int customHeight);

}  // namespace vidgrab
