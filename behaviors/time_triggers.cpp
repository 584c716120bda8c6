/*
 * Turns a behaviour's time condition into a dated entry, keeps the entries sorted and fires the
 * one at the head when its time comes. MakeTimeTrigger only computes an entry; ScheduleTimeTrigger
 * puts it into the list, and CheckTimeTriggers uses the same insertion to put a repeating entry
 * back. Because the list stays sorted, a check looks at the head alone and fires at most one entry
 * per call.
 */
#include "behaviors/time_triggers.h"

#include <time.h>

#include "app/app_log.h"
#include "behaviors/behavior_set.h"
#include "behaviors/behavior_types.h"
#include "behaviors/run_engine.h"

namespace orvo::behaviors {
namespace {

// A sequence condition is masked out too, so it does not count as something that can still fire a
// slot.
constexpr int kConditionsBesidesTime = ~(CONDITION_TIME | CONDITION_SEQUENCE);

std::time_t AtClockTime(const std::tm& day, int dayOffset, int hour, int minute) {
  std::tm wanted{};
  wanted.tm_year = day.tm_year;
  wanted.tm_mon = day.tm_mon;
  wanted.tm_mday = day.tm_mday + dayOffset;  // mktime carries into the next month or year
  wanted.tm_hour = hour;
  wanted.tm_min = minute;
  wanted.tm_sec = 0;
  wanted.tm_isdst = -1;  // whichever offset the zone has on that date at that time
  return ::mktime(&wanted);
}

}  // namespace

CTimeTriggers::CTimeTriggers(CBehaviorSet& behaviors, CRunEngine& engine, std::function<std::time_t()> now)
    : m_behaviors(behaviors), m_engine(engine), m_now(std::move(now)) {}

CTimeTriggers::~CTimeTriggers() = default;

std::unique_ptr<TimeTriggerEntry> CTimeTriggers::MakeTimeTrigger(int slot) const {
  const CBehavior& record = m_behaviors.Behavior(slot);
  if (record.ValidateConditions(CONDITION_TIME, false) == 0) return nullptr;
  const std::time_t now = m_now();
  const int repeat = record.TimeRepeatInterval;
  // Hour 0 stands for no clock time, so midnight has to be given as 12 with TIME_AM.
  if (record.TimeHours == 0) {
    if (repeat <= 0) return nullptr;
    return std::make_unique<TimeTriggerEntry>(slot, now + repeat, repeat);
  }
  ::tzset();
  std::tm today{};
  ::localtime_r(&now, &today);
  int hour = record.TimeHours;
  if (record.TimeModifier == TIME_AM && hour == 12) hour = 0;
  if (record.TimeModifier == TIME_PM && hour != 12) hour += 12;
  std::time_t t = AtClockTime(today, 0, hour, record.TimeMinutes);
  if (now > t) {
    if (repeat > 0) {
      // Rounds the elapsed time up to whole repeats. With t at 9:00, now at 9:25 and a repeat of
      // 600, (1500 + 599) / 600 is 3, so t becomes 9:30; at exactly 9:20 it stays 9:20.
      t += (now - t + repeat - 1) / repeat * repeat;  // the first firing at or after now
    } else {
      t = AtClockTime(today, 1, hour, record.TimeMinutes);
    }
  }
  return std::make_unique<TimeTriggerEntry>(slot, t, repeat);
}

void CTimeTriggers::ScheduleTimeTrigger(std::unique_ptr<TimeTriggerEntry> entry) {
  if (!entry) return;
  ::tzset();
  std::tm local{};
  ::localtime_r(&entry->nextTime, &local);
  app::LogPrintf("Scheduling %s for next run at %02d/%02d/%02d %02d:%02d:%02d",
                 m_behaviors.Behavior(entry->slot).GetDisplayName().c_str(), local.tm_mon + 1, local.tm_mday,
                 local.tm_year + 1900 - 2000, local.tm_hour, local.tm_min, local.tm_sec);
  // Stops before the first later entry, or the first entry of equal time with a lower slot: slot 3
  // goes between slots 5 and 2.
  auto at = m_timeTriggers.begin();
  while (at != m_timeTriggers.end() && !((*at)->nextTime > entry->nextTime ||
                                          ((*at)->nextTime == entry->nextTime && (*at)->slot < entry->slot))) {
    ++at;
  }
  m_timeTriggers.insert(at, std::move(entry));
}

void CTimeTriggers::CheckTimeTriggers() {
  if (m_timeTriggers.empty() || m_timeTriggers.front()->nextTime > m_now()) return;
  std::unique_ptr<TimeTriggerEntry> entry = std::move(m_timeTriggers.front());
  m_timeTriggers.pop_front();
  // Copied because the entry is moved away or freed before the slot is last used.
  const int slot = entry->slot;
  const CBehavior& record = m_behaviors.Behavior(slot);
  app::LogPrintf("It is time to run %s", record.GetDisplayName().c_str());
  if (entry->repeat > 0) {
    entry->nextTime += entry->repeat;  // once, even when that is still in the past
    ScheduleTimeTrigger(std::move(entry));
  } else {
    entry.reset();
    // A behaviour armed by its time alone has nothing left to fire it.
    if (m_engine.IsArmed(slot) && (record.ValidateConditions(kConditionsBesidesTime, false) == 0)) {
      m_engine.Disarm(slot);
    }
  }
  // Comes last, so the list and the armed state are already settled when the behaviour starts.
  m_engine.ExecuteBehavior(slot, 0);
}

void CTimeTriggers::ClearTimeTriggers() { m_timeTriggers.clear(); }

}  // namespace orvo::behaviors
