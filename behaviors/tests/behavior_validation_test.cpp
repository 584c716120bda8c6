// Which conditions and actions count as complete, and the exact log lines of the report.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "behaviors/distance_unit.h"
#include "behaviors/tests/behavior_test_support.h"

namespace orvo::behaviors {
namespace {

using testing::LogCapture;
using Lines = std::vector<std::string>;

// Chooses the method a row calls: ValidateConditions or ValidateActions.
enum class Ask { Conditions, Actions };

// One row of the table. fill edits a fresh record named "Guard", mask and report are passed to the
// validator, valid is the bit mask it must return, and lines are the log messages it must write,
// in that order.
struct Case {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; each row
  // depends on nothing but the record it is given.
  void (*fill)(CBehavior&);
  Ask ask;
  int mask;
  bool report;
  int valid;
  Lines lines;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // ---- conditions ----
      {"nothing switched on", [](CBehavior&) {}, Ask::Conditions, kAllItems, true, 0, {}},
      {"mask 0 looks at nothing",
       [](CBehavior& b) {
         // Both conditions are on and sight is incomplete, yet nothing is returned or logged: the
         // mask decides what is examined, not just which bits come back.
         b.ConditionSight = 1;
         b.ConditionReceive = 1;
       },
       Ask::Conditions, 0, true, 0, {}},
      {"sight without a type", [](CBehavior& b) { b.ConditionSight = 1; }, Ask::Conditions,
       kAllItems, true, 0, {"Guard: No sight type selected"}},
      {"sight without a type, no report", [](CBehavior& b) { b.ConditionSight = 1; },
       Ask::Conditions, kAllItems, false, 0, {}},
      {"sight colour without a colour",
       [](CBehavior& b) {
         // A chosen sight type brings its own requirement. Here the colour is left at its start
         // value, which counts as none.
         b.ConditionSight = 1;
         b.SightType = SIGHT_COLOR;
       },
       Ask::Conditions, kAllItems, true, 0, {"Guard: No sight color specified"}},
      {"sight object without a name",
       [](CBehavior& b) {
         b.ConditionSight = 1;
         b.SightType = SIGHT_OBJECT;
       },
       Ask::Conditions, kAllItems, true, 0, {"Guard: No sight object specified"}},
      {"sight motion",
       [](CBehavior& b) {
         // Motion needs no further detail, so the type alone makes the sight condition complete.
         b.ConditionSight = 1;
         b.SightType = SIGHT_MOTION;
       },
       Ask::Conditions, kAllItems, true, CONDITION_SIGHT, {}},
      {"sight of an unknown type",
       [](CBehavior& b) {
         // A type outside the known ones makes the condition incomplete, but without a message,
         // unlike a type that was never selected.
         b.ConditionSight = 1;
         b.SightType = 7;
       },
       Ask::Conditions, kAllItems, true, 0, {}},
      {"sound with a text, receive, sequence",
       [](CBehavior& b) {
         // The result is the OR of the complete conditions' bits. SequenceAfter = 0 counts as a
         // selection, so zero must not be taken for "no behavior selected".
         b.ConditionSound = 1;
         b.SoundRecognize = "hello";
         b.ConditionReceive = 1;
         b.ConditionSequence = 1;
         b.SequenceAfter = 0;
       },
       Ask::Conditions, kAllItems, true, CONDITION_SOUND | CONDITION_RECEIVE | CONDITION_SEQUENCE,
       {}},
      {"sound and sequence incomplete",
       [](CBehavior& b) {
         // One incomplete condition does not end the check: both problems are reported, sound
         // before sequence.
         b.ConditionSound = 1;
         b.ConditionSequence = 1;
       },
       Ask::Conditions, kAllItems, true, 0,
       {"Guard: No sound level or text specified", "Guard: No behavior selected for sequence"}},
      {"time repeating without a time of day",
       [](CBehavior& b) {
         // A repeat interval makes the time condition complete by itself; hours, minutes and A.M.
         // or P.M. are not asked for.
         b.ConditionTime = 1;
         b.TimeRepeatInterval = 3600;
       },
       Ask::Conditions, kAllItems, true, CONDITION_TIME, {}},
      {"time once without a time of day",
       [](CBehavior& b) {
         // With no interval and no part of a time of day given, the condition is incomplete but
         // silent. The next row gets the same result without setting the interval.
         b.ConditionTime = 1;
         b.TimeRepeatInterval = 0;
       },
       Ask::Conditions, kAllItems, true, 0, {}},
      {"time without anything", [](CBehavior& b) { b.ConditionTime = 1; }, Ask::Conditions,
       kAllItems, true, 0, {}},
      {"time 13:05 A.M.",
       [](CBehavior& b) {
         // The clock has 12 hours, so 13 is rejected even though 13:05 exists on a 24-hour clock.
         // Minutes and modifier are in order, which leaves a single message.
         b.ConditionTime = 1;
         b.TimeHours = 13;
         b.TimeMinutes = 5;
         b.TimeModifier = TIME_AM;
       },
       Ask::Conditions, kAllItems, true, 0, {"Guard: Time hours must be a number from 1 to 12"}},
      {"time 0:61 without A.M. or P.M.",
       [](CBehavior& b) {
         // Setting the minutes alone is enough for the time to be judged part by part. The
         // untouched hours, the 61 minutes and the missing modifier each give a message, in that
         // order.
         b.ConditionTime = 1;
         b.TimeMinutes = 61;
       },
       Ask::Conditions, kAllItems, true, 0,
       {"Guard: Time hours must be a number from 1 to 12",
        "Guard: Time minutes must be a number from 0 to 59",
        "Guard: Neither A.M. nor P.M. selected for time"}},
      {"time 12:59 P.M.",
       [](CBehavior& b) {
         // The upper limits of both ranges, 12 and 59, are themselves allowed.
         b.ConditionTime = 1;
         b.TimeHours = 12;
         b.TimeMinutes = 59;
         b.TimeModifier = TIME_PM;
       },
       Ask::Conditions, kAllItems, true, CONDITION_TIME, {}},
      {"every trigger but time and sequence",
       [](CBehavior& b) {
         // Time is complete here and sequence is not, but neither is in the mask. Sight and sound
         // are in the mask but switched off, so CONDITION_RECEIVE is the one bit left.
         b.ConditionTime = 1;
         b.TimeRepeatInterval = 60;
         b.ConditionSequence = 1;
         b.ConditionReceive = 1;
       },
       Ask::Conditions, CONDITION_SIGHT | CONDITION_SOUND | CONDITION_RECEIVE, false,
       CONDITION_RECEIVE, {}},
      // ---- actions ----
      {"move without a type", [](CBehavior& b) { b.ActionMove = 1; }, Ask::Actions, kAllItems,
       true, 0, {"Guard: No movement type selected"}},
      {"rotate toward nothing",
       [](CBehavior& b) {
         // Neither an object name nor a colour is set, so there is nothing to turn toward.
         b.ActionMove = 1;
         b.MoveType = MOVE_ROTATE_TOWARD;
       },
       Ask::Actions, kAllItems, true, 0, {"Guard: No object or color selected for rotate toward"}},
      {"rotate toward a colour",
       [](CBehavior& b) {
         // Colour 0 is black, a real colour, and has to be accepted. The value for "none" is -1,
         // so a check for non-zero would wrongly refuse this record.
         b.ActionMove = 1;
         b.MoveType = MOVE_ROTATE_TOWARD;
         b.MoveTowardColor = 0;
       },
       Ask::Actions, kAllItems, true, ACTION_MOVE, {}},
      {"drive toward an object without a stop distance",
       [](CBehavior& b) {
         // A missing stop distance does not invalidate driving to an object. The message announces
         // the default and carries no "Guard: " prefix, and the record itself must stay unchanged.
         b.ActionMove = 1;
         b.MoveType = MOVE_DRIVE_TOWARD;
         b.MoveTowardObjectName = "cup";
         b.MoveStopDistanceUnits = UNIT_FEET;
       },
       Ask::Actions, kAllItems, true, ACTION_MOVE,
       {"Stop distance not fully specified, using default value of 2 feet"}},
      {"drive toward an object without a stop unit, no report",
       [](CBehavior& b) {
         // The other half of the stop is missing this time. The move is still valid, and with
         // report off the message about the default is held back.
         b.ActionMove = 1;
         b.MoveType = MOVE_DRIVE_TOWARD;
         b.MoveTowardObjectName = "cup";
         b.MoveStopDistance = 2.0;
       },
       Ask::Actions, kAllItems, false, ACTION_MOVE, {}},
      {"drive toward an object: the colour is not looked at",
       [](CBehavior& b) {
         // With both targets set, the object name wins. A colour target would need a stop
         // percentage, and the stop here is in feet, so looking at the colour would fail the move.
         b.ActionMove = 1;
         b.MoveType = MOVE_DRIVE_TOWARD;
         b.MoveTowardObjectName = "cup";
         b.MoveTowardColor = 255;
         b.MoveStopDistance = 2.0;
         b.MoveStopDistanceUnits = UNIT_FEET;
       },
       Ask::Actions, kAllItems, true, ACTION_MOVE, {}},
      {"drive toward a colour without a stop percentage",
       [](CBehavior& b) {
         // Unlike an object, a colour has no default stop: without a percentage the move is
         // incomplete.
         b.ActionMove = 1;
         b.MoveType = MOVE_DRIVE_TOWARD;
         b.MoveTowardColor = 255;
       },
       Ask::Actions, kAllItems, true, 0,
       {"Guard: Cannot drive toward color unless stop percentage is specified"}},
      {"drive toward nothing",
       [](CBehavior& b) {
         b.ActionMove = 1;
         b.MoveType = MOVE_DRIVE_TOWARD;
       },
       Ask::Actions, kAllItems, true, 0, {"Guard: No object or color selected for drive toward"}},
      {"fixed move of 0 feet without a direction",
       [](CBehavior& b) {
         // The unit is given, so distance and direction are the two things reported.
         b.ActionMove = 1;
         b.MoveType = MOVE_FIXED;
         b.MoveDistanceUnits = UNIT_FEET;
       },
       Ask::Actions, kAllItems, true, 0,
       {"Guard: Move distance specified is zero", "Guard: No move direction selected"}},
      {"fixed move without anything",
       [](CBehavior& b) {
         // All three gaps are listed in one pass, in the order distance, unit, direction.
         b.ActionMove = 1;
         b.MoveType = MOVE_FIXED;
       },
       Ask::Actions, kAllItems, true, 0,
       {"Guard: Move distance specified is zero", "Guard: Move distance units not specified",
        "Guard: No move direction selected"}},
      {"fixed move complete",
       [](CBehavior& b) {
         b.ActionMove = 1;
         b.MoveType = MOVE_FIXED;
         b.MoveDistance = 2.0;
         b.MoveDistanceUnits = UNIT_FEET;
         b.MoveDirection = DIRECTION_FORWARD;
       },
       Ask::Actions, kAllItems, true, ACTION_MOVE, {}},
      {"go to the origin without a unit",
       [](CBehavior& b) {
         // A point with both coordinates zero counts as a zero distance and is refused. No
         // direction is asked for, since the point itself gives it.
         b.ActionMove = 1;
         b.MoveType = MOVE_GOTO_XY;
       },
       Ask::Actions, kAllItems, true, 0,
       {"Guard: Move distance specified is zero", "Guard: Move distance units not specified"}},
      {"go to a point on an axis",
       [](CBehavior& b) {
         // One coordinate other than zero is enough: m_gotoY is 1.5 while the other keeps its
         // start value.
         b.ActionMove = 1;
         b.MoveType = MOVE_GOTO_XY;
         b.m_gotoY = 1.5;
         b.m_gotoUnits = UNIT_METERS;
       },
       Ask::Actions, kAllItems, true, ACTION_MOVE, {}},
      {"move of an unknown type",
       [](CBehavior& b) {
         // As with sight, an unknown type is refused without a message.
         b.ActionMove = 1;
         b.MoveType = 9;
       },
       Ask::Actions, kAllItems, true, 0, {}},
      {"play, run, send incomplete",
       [](CBehavior& b) {
         // Each action reports for itself, and the messages follow the order play, run, send.
         b.ActionPlay = 1;
         b.ActionRun = 1;
         b.ActionSend = 1;
       },
       Ask::Actions, kAllItems, true, 0,
       {"Guard: No sound file or phrase to speak specified",
        "Guard: No program or file name to run was specified",
        "Guard: No recipient specified for outgoing email"}},
      {"play, run, send complete",
       [](CBehavior& b) {
         // Each action needs just one detail here: a phrase without a sound file is enough for
         // play, and "a@b" is enough as a recipient.
         b.ActionPlay = 1;
         b.PlaySpeakPhrase = "hi";
         b.ActionRun = 1;
         b.RunFileName = "x";
         b.ActionSend = 1;
         b.SendTo = "a@b";
       },
       Ask::Actions, kAllItems, true, ACTION_PLAY | ACTION_RUN | ACTION_SEND, {}},
      {"only the asked actions",
       [](CBehavior& b) {
         // Play is incomplete but outside the mask, so it is not reported even with report on.
         // Move is in the mask but switched off, so its bit stays clear.
         b.ActionPlay = 1;
         b.ActionRun = 1;
         b.RunFileName = "x";
       },
       Ask::Actions, ACTION_RUN | ACTION_MOVE, true, ACTION_RUN, {}},
      {"record without a type", [](CBehavior& b) { b.ActionRecord = 1; }, Ask::Actions,
       kAllItems, true, 0, {"Guard: Neither video nor photo specified for recording"}},
      {"video without a duration",
       [](CBehavior& b) {
         // A video needs a duration; the photo row further down is valid without one.
         b.ActionRecord = 1;
         b.RecordType = RECORD_VIDEO;
       },
       Ask::Actions, kAllItems, true, 0, {"Guard: No duration specified for video recording"}},
      {"video to be mailed without an address, no report",
       [](CBehavior& b) {
         // The missing address does not spoil the recording, which can still be made. Its message
         // appears although report is false, so it does not depend on that flag.
         b.ActionRecord = 1;
         b.RecordType = RECORD_VIDEO;
         b.RecordDuration = 10;
         b.RecordSendEmail = 1;
       },
       Ask::Actions, kAllItems, false, ACTION_RECORD,
       {"Cannot send video, outgoing email address is empty"}},
      {"photo to be mailed without an address",
       [](CBehavior& b) {
         b.ActionRecord = 1;
         b.RecordType = RECORD_PHOTO;
         b.RecordSendEmail = 1;
       },
       Ask::Actions, kAllItems, true, ACTION_RECORD,
       {"Cannot send photo, outgoing email address is empty"}},
      {"record of an unknown type",
       [](CBehavior& b) {
         // An unknown record type is also refused silently.
         b.ActionRecord = 1;
         b.RecordType = 2;
       },
       Ask::Actions, kAllItems, true, 0, {}},
  };
  return cases;
}

// Runs each row on a new record and compares the returned mask, the log lines and the record
// itself.
TEST(BehaviorValidation, MasksAndLogLines) {
  for (const Case& c : Cases()) {
    // Adds the row's name to a failure message, as the expectations below are shared by the whole
    // table.
    SCOPED_TRACE(c.name);
    CBehavior b;
    b.m_slot = 0;
    b.SetName("Guard");
    c.fill(b);
    // Copied after fill and compared at the end, to prove that validating writes nothing back, not
    // even the default stop distance.
    const CBehavior before = b;
    // Made anew for each row, so that messages of an earlier row cannot be counted again.
    LogCapture log;
    const int valid = c.ask == Ask::Conditions ? b.ValidateConditions(c.mask, c.report)
                                               : b.ValidateActions(c.mask, c.report);
    EXPECT_EQ(valid, c.valid);
    EXPECT_EQ(log.Lines(), c.lines);
    EXPECT_TRUE(b == before);
  }
}

// Without a name the message uses the slot counted from one: slot 11 gives "Behavior 12".
TEST(BehaviorValidation, UnnamedRecordIsNamedByItsSlot) {
  CBehavior b;
  b.m_slot = 11;
  b.ActionRun = 1;
  LogCapture log;
  EXPECT_EQ(b.ValidateActions(kAllItems, true), 0);
  EXPECT_EQ(log.Lines(), Lines{"Behavior 12: No program or file name to run was specified"});
}

}  // namespace
}  // namespace orvo::behaviors
