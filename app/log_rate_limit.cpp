/*
 * Judges log lines one at a time: each call refills the bucket for the time since the last call,
 * then takes one line's worth or counts a drop. The count is handed over and cleared when a line
 * next passes.
 */
#include "app/log_rate_limit.h"

#include <algorithm>

namespace orvo::app {

CLogRateLimit::CLogRateLimit(const platform::MonotonicClock& clock, std::uint32_t burst, std::uint32_t perSecond)
    : m_clock(clock),
      m_burst(burst),
      m_perSecond(perSecond),
      m_tokensMilli(std::uint64_t{burst} * 1000),
      m_lastMs(clock.NowMs()) {}

CLogRateLimit::Verdict CLogRateLimit::Take() {
  // Refill: perSecond lines a second are perSecond thousandths of a line a millisecond.
  const std::uint64_t now = m_clock.NowMs();
  const std::uint64_t elapsed = now - m_lastMs;
  m_lastMs = now;
  const std::uint64_t full = std::uint64_t{m_burst} * 1000;
  // Capping the elapsed time keeps the product bounded after a long pause. At 2 lines a second,
  // 500 ms adds 1000, one line.
  m_tokensMilli = std::min(full, m_tokensMilli + std::min(elapsed, full) * m_perSecond);

  Verdict verdict;
  if (m_tokensMilli < 1000) {
    verdict.pass = false;
    verdict.firstDropped = m_dropped++ == 0;
    return verdict;
  }
  m_tokensMilli -= 1000;
  verdict.droppedBefore = m_dropped;
  m_dropped = 0;
  return verdict;
}

}  // namespace orvo::app
