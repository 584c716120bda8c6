// Which of a behaviour's conditions and actions are switched on and complete. Only the items in
// the mask whose switch is on are looked at; with `report` each incomplete one is logged, one
// application-log line each, named by the behaviour's display name.

#include "behaviors/behavior.h"

#include "app/app_log.h"

namespace orvo::behaviors {
namespace {

class Validation {
 public:
  Validation(const CBehavior& record, int mask, bool report)
      : m_record(record), m_mask(mask), m_report(report) {}

  // True when `bit` is asked for and its switch is on.
  bool Examines(int bit, int flag) const { return (m_mask & bit) != 0 && flag != 0; }

  void Pass(int bit) { m_valid |= bit; }

  // Logs "<display name>: <text>" when reporting.
  void Report(const char* text) const {
    if (m_report) app::LogPrintf("%s: %s", m_record.GetDisplayName().c_str(), text);
  }

  // Logs the text alone when reporting.
  void ReportUnnamed(const char* text) const {
    if (m_report) app::LogPrintf("%s", text);
  }

  int Valid() const { return m_valid; }

 private:
  const CBehavior& m_record;
  const int m_mask;
  const bool m_report;
  int m_valid = 0;
};

bool IsHour(int hours) { return hours >= 1 && hours <= 12; }
bool IsMinute(int minutes) { return minutes >= 0 && minutes <= 59; }

void CheckSight(const CBehavior& b, Validation& v) {
  switch (b.SightType) {
    case -1:
      v.Report("No sight type selected");
      break;
    case SIGHT_COLOR:
      if (b.SightColor != -1) {
        v.Pass(CONDITION_SIGHT);
      } else {
        v.Report("No sight color specified");
      }
      break;
    case SIGHT_OBJECT:
      if (!b.SightObjectName.empty()) {
        v.Pass(CONDITION_SIGHT);
      } else {
        v.Report("No sight object specified");
      }
      break;
    case SIGHT_MOTION:
      v.Pass(CONDITION_SIGHT);
      break;
    default:
      break;
  }
}

void CheckTime(const CBehavior& b, Validation& v) {
  if (b.TimeHours == 0 && b.TimeMinutes == 0 && b.TimeModifier == -1) {
    // No time of day: only a repeating trigger, which starts at once.
    if (b.TimeRepeatInterval > 0) v.Pass(CONDITION_TIME);
    return;
  }
  if (!IsHour(b.TimeHours)) v.Report("Time hours must be a number from 1 to 12");
  if (!IsMinute(b.TimeMinutes)) v.Report("Time minutes must be a number from 0 to 59");
  if (b.TimeModifier == -1) v.Report("Neither A.M. nor P.M. selected for time");
  if (b.TimeModifier != -1 && IsHour(b.TimeHours) && IsMinute(b.TimeMinutes)) {
    v.Pass(CONDITION_TIME);
  }
}

void CheckMove(const CBehavior& b, Validation& v) {
  switch (b.MoveType) {
    case -1:
      v.Report("No movement type selected");
      break;
    case MOVE_ROTATE_TOWARD:
      if (b.MoveTowardColor != -1 || !b.MoveTowardObjectName.empty()) {
        v.Pass(ACTION_MOVE);
      } else {
        v.Report("No object or color selected for rotate toward");
      }
      break;
    case MOVE_DRIVE_TOWARD:
      if (!b.MoveTowardObjectName.empty()) {
        v.Pass(ACTION_MOVE);
        if (b.MoveStopDistance == 0.0 || b.MoveStopDistanceUnits == -1) {
          v.ReportUnnamed("Stop distance not fully specified, using default value of 2 feet");
        }
      } else if (b.MoveTowardColor != -1) {
        if (b.MoveStopDistance != 0.0) {
          v.Pass(ACTION_MOVE);
        } else {
          v.Report("Cannot drive toward color unless stop percentage is specified");
        }
      } else {
        v.Report("No object or color selected for drive toward");
      }
      break;
    case MOVE_FIXED:
      if (b.MoveDistance == 0.0) v.Report("Move distance specified is zero");
      if (b.MoveDistanceUnits == -1) v.Report("Move distance units not specified");
      if (b.MoveDirection == -1) v.Report("No move direction selected");
      if (b.MoveDistance != 0.0 && b.MoveDistanceUnits != -1 && b.MoveDirection != -1) {
        v.Pass(ACTION_MOVE);
      }
      break;
    case MOVE_GOTO_XY: {
      // One rule for the report and the test: the point (0, 0) is no move.
      const bool atOrigin = b.m_gotoX == 0.0 && b.m_gotoY == 0.0;
      if (atOrigin) v.Report("Move distance specified is zero");
      if (b.m_gotoUnits == -1) v.Report("Move distance units not specified");
      if (!atOrigin && b.m_gotoUnits != -1) v.Pass(ACTION_MOVE);
      break;
    }
    default:
      break;
  }
}

void CheckRecord(const CBehavior& b, Validation& v) {
  const bool noAddress = b.RecordSendEmail != 0 && b.RecordEmailAddress.empty();
  switch (b.RecordType) {
    case -1:
      v.Report("Neither video nor photo specified for recording");
      break;
    case RECORD_PHOTO:
      v.Pass(ACTION_RECORD);
      // Logged whether or not the caller asked for a report.
      if (noAddress) app::LogPrintf("%s", "Cannot send photo, outgoing email address is empty");
      break;
    case RECORD_VIDEO:
      if (b.RecordDuration < 1) {
        v.Report("No duration specified for video recording");
        break;
      }
      v.Pass(ACTION_RECORD);
      if (noAddress) app::LogPrintf("%s", "Cannot send video, outgoing email address is empty");
      break;
    default:
      break;
  }
}

}  // namespace

int CBehavior::ValidateConditions(int mask, bool report) const {
  Validation v(*this, mask, report);
  if (v.Examines(CONDITION_SIGHT, ConditionSight)) CheckSight(*this, v);
  if (v.Examines(CONDITION_SOUND, ConditionSound)) {
    if (SoundLevel != -1 || !SoundRecognize.empty()) {
      v.Pass(CONDITION_SOUND);
    } else {
      v.Report("No sound level or text specified");
    }
  }
  if (v.Examines(CONDITION_TIME, ConditionTime)) CheckTime(*this, v);
  if (v.Examines(CONDITION_RECEIVE, ConditionReceive)) {
    // A header value with a line break or NUL cannot be matched as a header: rather than match
    // every message, the condition is incomplete.
    const auto oneLine = [](const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; };
    if (oneLine(ReceiveSender) && oneLine(ReceiveSubject)) {
      v.Pass(CONDITION_RECEIVE);
    } else {
      v.Report("Email sender and subject must each be one line of text");
    }
  }
  if (v.Examines(CONDITION_SEQUENCE, ConditionSequence)) {
    if (SequenceAfter != -1) {
      v.Pass(CONDITION_SEQUENCE);
    } else {
      v.Report("No behavior selected for sequence");
    }
  }
  return v.Valid();
}

int CBehavior::ValidateActions(int mask, bool report) const {
  Validation v(*this, mask, report);
  if (v.Examines(ACTION_MOVE, ActionMove)) CheckMove(*this, v);
  if (v.Examines(ACTION_PLAY, ActionPlay)) {
    if (!PlayFileName.empty() || !PlaySpeakPhrase.empty()) {
      v.Pass(ACTION_PLAY);
    } else {
      v.Report("No sound file or phrase to speak specified");
    }
  }
  if (v.Examines(ACTION_RUN, ActionRun)) {
    if (!RunFileName.empty()) {
      v.Pass(ACTION_RUN);
    } else {
      v.Report("No program or file name to run was specified");
    }
  }
  if (v.Examines(ACTION_SEND, ActionSend)) {
    if (!SendTo.empty()) {
      v.Pass(ACTION_SEND);
    } else {
      v.Report("No recipient specified for outgoing email");
    }
  }
  if (v.Examines(ACTION_RECORD, ActionRecord)) CheckRecord(*this, v);
  return v.Valid();
}

}  // namespace orvo::behaviors
