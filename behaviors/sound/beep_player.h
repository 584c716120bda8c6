#pragma once
// The simple and the warning beep (this platform's stand-ins for the system's beeps): a short
// tone, or two falling tones, played on a worker thread so that the caller goes on at once.
// Beep and the destructor are called by one owning thread.

#include "platform/audio/pcm_device.h"
#include "platform/worker_thread.h"

namespace orvo::behaviors {

class CBeepPlayer final : public platform::CWorkerThread {
 public:
  explicit CBeepPlayer(platform::PcmOutputFactory output = nullptr);
  ~CBeepPlayer() override { Stop(); }

  // Stops a beep still playing and starts this one.
  void Beep(bool warning);

 protected:
  unsigned Run() override;

 private:
  platform::PcmOutputFactory m_output;
  bool m_bWarning = false;
};

}  // namespace orvo::behaviors
