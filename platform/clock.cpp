/*
 * Reads the system's clocks and converts between calendar fields and milliseconds counted in local
 * time. The virtual clock has one atomic counter for its monotonic reading and derives the wall
 * time from an anchor, a counter value paired with a local time, through the same conversions. The
 * UTC offset is only carried along; no conversion here applies it.
 */
#include "platform/clock.h"

#include <ctime>

namespace orvo::platform {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years: -1 gives era -1 and year 399
  // of it.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The era's last day, 146096, becomes 145999 and
  // so stays in year 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months from March, 0 to 11: day 31 of the year gives 1, April, and the next line makes it the
  // 1st.
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the next calendar year.
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

class SystemMonotonic final : public MonotonicClock {
 public:
  std::uint64_t NowMs() const override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec / 1'000'000);
  }
};

class SystemWall final : public WallClock {
 public:
  LocalTime Now() const override {
    timespec ts{};
    // One reading supplies both the seconds and the milliseconds, so they cannot disagree.
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    LocalTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.millisecond = static_cast<int>(ts.tv_nsec / 1'000'000);
    t.utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    return t;
  }
};

}  // namespace

const MonotonicClock& SystemMonotonicClock() {
  static const SystemMonotonic clock;
  return clock;
}

const WallClock& SystemWallClock() {
  static const SystemWall clock;
  return clock;
}

LocalTime LocalTimeFromEpochMs(std::int64_t localEpochMs, int utcOffsetMinutes) {
  std::int64_t days = localEpochMs / kMsPerDay;
  std::int64_t msOfDay = localEpochMs % kMsPerDay;
  // Division rounds towards zero, so times before 1970 are moved to the previous day: -1 ms
  // becomes 1969-12-31 23:59:59.999.
  if (msOfDay < 0) {
    msOfDay += kMsPerDay;
    --days;
  }
  LocalTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(msOfDay / 3'600'000);
  t.minute = static_cast<int>(msOfDay / 60'000 % 60);
  t.second = static_cast<int>(msOfDay / 1000 % 60);
  t.millisecond = static_cast<int>(msOfDay % 1000);
  t.utcOffsetMinutes = utcOffsetMinutes;
  return t;
}

std::int64_t EpochMsFromLocalTime(const LocalTime& t) {
  const std::int64_t days =
      DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  return days * kMsPerDay + ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

// The wall reading starts at 1970-01-01 00:00 whatever startMs is.
VirtualClock::VirtualClock(std::uint64_t startMs) : m_ms(startMs), m_wallStartMs(startMs) {}

std::uint64_t VirtualClock::NowMs() const { return m_ms.load(); }

LocalTime VirtualClock::Now() const {
  const std::uint64_t now = m_ms.load();
  std::lock_guard lock(m_wallLock);
  // Signed, because SetLocalTime may move the anchor past the counter value just read.
  const auto elapsed = static_cast<std::int64_t>(now - m_wallStartMs);
  return LocalTimeFromEpochMs(m_wallAtStart + elapsed, m_utcOffsetMinutes);
}

void VirtualClock::AdvanceMs(std::uint64_t ms) { m_ms.fetch_add(ms); }

void VirtualClock::SetLocalTime(const LocalTime& time) {
  // The anchor's fields change together under the lock, so Now never mixes old and new. Set to
  // 12:00:00 and advanced by 1500 ms, the clock reads 12:00:01.500.
  std::lock_guard lock(m_wallLock);
  m_wallStartMs = m_ms.load();
  m_wallAtStart = EpochMsFromLocalTime(time);
  m_utcOffsetMinutes = time.utcOffsetMinutes;
}

}  // namespace orvo::platform
