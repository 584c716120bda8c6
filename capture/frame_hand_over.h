#pragma once
// Hands single frames from the streaming thread to a caller that waits with a time-out.
//
// The caller publishes its buffer and waits; the streaming thread, holding the same lock, serves
// the request by converting a frame into the buffer (or refusing it when the sizes differ) and
// wakes the caller. A caller whose wait times out withdraws its request under that lock, so no
// frame is written into its buffer after request() has returned.

#include "capture/capture_clock.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace vidgrab {

class FrameHandOver {
 public:
  explicit FrameHandOver(std::shared_ptr<CaptureClock> clock) : m_clock(std::move(clock)) {}

  // Caller side. 1 when a frame was copied in time; 0 on time-out, or at once when the frame
  // was refused. One request at a time.
  int request(unsigned timeoutMs, uint8_t* buffer, int64_t size);

  // Streaming side. When a request is pending, `fill` (buffer, size) -> copied is called under
  // the lock and the caller is woken.
  void serve(const std::function<bool(uint8_t*, int64_t)>& fill);

  // Streaming side, for sources that wait for their reader: blocks until a request is pending
  // or `stopping()` (checked under the lock after each wake()). Returns false when stopping.
  bool waitForRequest(const std::function<bool()>& stopping);
  void wake();

 private:
  std::shared_ptr<CaptureClock> m_clock;
  std::mutex m_callerMutex;  // one request at a time
  std::mutex m_mutex;
  std::condition_variable m_served;
  std::condition_variable m_requested;
  uint8_t* m_buffer = nullptr;
  int64_t m_size = 0;
  bool m_wanted = false;
  bool m_done = false;
  bool m_copied = false;
};

}  // namespace vidgrab
