#pragma once
// Time triggers: a behaviour whose condition is a time of day, a repeating interval or both
// fires from a schedule built when the behaviours start running. The schedule is a list sorted
// by the next firing time (among equal times the higher slot first); the main window's
// once-a-second step checks its head while no behaviour is current.
//
// Times: "now" is UTC seconds from an injectable clock; local dates and clock times come from
// the C library's zone rules (TZ), refreshed before each conversion. A time of day is converted
// with the daylight-saving flag left to the library, and "tomorrow" is the next calendar day at
// the same clock time (23 or 25 hours away on the days the clocks change). Repeats are counted
// in seconds.
//
// GUI thread only.

#include <ctime>
#include <functional>
#include <list>
#include <memory>

#include "app/main_window/main_window_parts.h"

namespace orvo::behaviors {

class CBehaviorSet;
class CRunEngine;

class TimeTriggerEntry {
 public:
  TimeTriggerEntry(int slotNumber, std::time_t next, int repeatSeconds)
      : slot(slotNumber), nextTime(next), repeat(repeatSeconds) {}
  virtual ~TimeTriggerEntry() = default;

  int slot;
  std::time_t nextTime;  // seconds since 1970, UTC
  int repeat;            // seconds between firings; 0 or less: once
};

class CTimeTriggers final : public app::TimeTriggerPart {
 public:
  // `now`: the current time as UTC seconds.
  CTimeTriggers(CBehaviorSet& behaviors, CRunEngine& engine, std::function<std::time_t()> now);
  ~CTimeTriggers() override;

  // The entry for the slot's time condition; null when it does not validate, or when it has
  // neither a time of day nor a repeat.
  std::unique_ptr<TimeTriggerEntry> MakeTimeTrigger(int slot) const;
  // Inserts the entry in time order and logs when it fires next; null is ignored.
  void ScheduleTimeTrigger(std::unique_ptr<TimeTriggerEntry> entry);
  // Fires the head when it is due: a repeating entry is scheduled again one interval later; a
  // one-time entry goes, and a slot armed only by its time is disarmed.
  void CheckTimeTriggers() override;
  void ClearTimeTriggers();

  // The main window's view.
  bool Scheduled() const override { return !m_timeTriggers.empty(); }
  void Clear() override { ClearTimeTriggers(); }

  const std::list<std::unique_ptr<TimeTriggerEntry>>& Entries() const { return m_timeTriggers; }

 private:
  CBehaviorSet& m_behaviors;
  CRunEngine& m_engine;
  std::function<std::time_t()> m_now;
  std::list<std::unique_ptr<TimeTriggerEntry>> m_timeTriggers;
};

}  // namespace orvo::behaviors
