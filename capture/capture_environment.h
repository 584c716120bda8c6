#pragma once
// What a capture graph works with: its clock, its cameras, where recordings are written, and its
// time limits. The exported class uses the system's; tests put in their own.

#include "capture/capture_clock.h"
#include "capture/device_catalog.h"
#include "capture/output_file.h"

#include <functional>
#include <memory>
#include <string>

namespace vidgrab {

struct CaptureEnvironment {
  std::shared_ptr<CaptureClock> clock;
  std::shared_ptr<DeviceCatalog> devices;
  std::function<std::unique_ptr<OutputFile>(const std::string& path, std::string& error)>
      createOutput = createOutputFile;
  int64_t stallLimitUs = 5'000'000;  // a recording fails when its camera is silent this long
  int64_t eventWaitUs = 100'000;     // checkEvent's wait

  // The steady clock, this machine's devices (and the stand-ins the environment enables), files.
  static CaptureEnvironment system();
};

}  // namespace vidgrab
