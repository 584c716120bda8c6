#pragma once
// Bounds how many lines one source puts into the application log: a burst of lines at once,
// then a steady number a second (a token bucket on a monotonic clock). A source whose lines
// are dropped says so once, with its first dropped line, and how many were dropped when a line
// passes again, so a flood costs the log a few lines a second instead of all of them.
//
// Used on one thread (the one that logs for the source).

#include <cstdint>

#include "platform/clock.h"

namespace orvo::app {

class CLogRateLimit {
 public:
  // `clock` must outlive the limit.
  CLogRateLimit(const platform::MonotonicClock& clock, std::uint32_t burst, std::uint32_t perSecond);

  struct Verdict {
    bool pass = true;
    // Dropped: the first line dropped since a line last passed (to be said so).
    bool firstDropped = false;
    // Passed: the lines dropped since a line last passed (to be counted).
    std::uint64_t droppedBefore = 0;
  };
  // Takes one line's place.
  Verdict Take();

  std::uint32_t PerSecond() const { return m_perSecond; }

 private:
  const platform::MonotonicClock& m_clock;
  const std::uint32_t m_burst;
  const std::uint32_t m_perSecond;
  std::uint64_t m_tokensMilli;  // places left, in thousandths of a line
  std::uint64_t m_lastMs;
  std::uint64_t m_dropped = 0;
};

}  // namespace orvo::app
