#pragma once
// Injectable clocks: a monotonic millisecond clock and a local wall clock, each with a system
// implementation, plus a virtual clock that serves as both and only moves when a test says so.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace orvo::platform {

// A local calendar time with milliseconds and the zone's offset from UTC.
struct LocalTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int utcOffsetMinutes = 0;  // local time minus UTC
};

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  // Milliseconds since an arbitrary start; never goes backwards.
  virtual std::uint64_t NowMs() const = 0;
  // The same reading cut to 32 bits: it wraps every 49.7 days, like a multimedia timer.
  std::uint32_t TimerMs() const { return static_cast<std::uint32_t>(NowMs()); }
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual LocalTime Now() const = 0;
};

// The process's real clocks (CLOCK_MONOTONIC; CLOCK_REALTIME in the local time zone).
const MonotonicClock& SystemMonotonicClock();
const WallClock& SystemWallClock();

// Calendar conversion of a count of milliseconds since 1970-01-01 00:00 in some zone.
LocalTime LocalTimeFromEpochMs(std::int64_t localEpochMs, int utcOffsetMinutes);
std::int64_t EpochMsFromLocalTime(const LocalTime& time);

// A clock for tests: the monotonic reading and the wall reading advance together, and only
// through AdvanceMs. Safe to read from any thread while a test advances it.
class VirtualClock final : public MonotonicClock, public WallClock {
 public:
  explicit VirtualClock(std::uint64_t startMs = 0);

  std::uint64_t NowMs() const override;
  LocalTime Now() const override;

  void AdvanceMs(std::uint64_t ms);
  // The wall reading at this moment; later advances move it on.
  void SetLocalTime(const LocalTime& time);

 private:
  std::atomic<std::uint64_t> m_ms;
  mutable std::mutex m_wallLock;
  std::int64_t m_wallAtStart = 0;  // local epoch ms when m_ms was m_wallStartMs
  std::uint64_t m_wallStartMs = 0;
  int m_utcOffsetMinutes = 0;
};

}  // namespace orvo::platform
