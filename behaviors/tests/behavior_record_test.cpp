// The behaviour record: its defaults, value semantics, names, distance units, the clearing of
// inactive fields and the avoidance settings.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "behaviors/avoidance_settings_target.h"
#include "behaviors/behavior_field_table.h"
#include "behaviors/distance_unit.h"
#include "behaviors/tests/behavior_test_support.h"

namespace orvo::behaviors {
namespace {

using testing::NewSet;

// The table's keys in order with the default of each field, as its value text.
const std::vector<std::pair<const char*, const char*>> kDefaults = {
    {"Name", ""}, {"ConditionSight", "0"}, {"SightType", "-1"}, {"SightColor", "-1"},
    {"SightObjectName", ""}, {"ConditionSound", "0"}, {"SoundLevel", "-1"},
    {"SoundRecognize", ""}, {"ConditionTime", "0"}, {"TimeHours", "0"}, {"TimeMinutes", "0"},
    {"TimeModifier", "-1"}, {"TimeRepeatInterval", "-1"}, {"ConditionReceive", "0"},
    {"ReceiveSender", ""}, {"ReceiveSubject", ""}, {"ReceiveBody", ""},
    {"ConditionSequence", "0"}, {"SequenceAfter", "-1"}, {"ActionMove", "0"},
    {"MoveType", "-1"}, {"MoveTowardColor", "-1"}, {"MoveTowardObjectName", ""},
    {"MoveStopDistance", "0.000"}, {"MoveStopDistanceUnits", "-1"}, {"MoveDistance", "0.000"},
    {"MoveDistanceUnits", "-1"}, {"MoveDirection", "-1"}, {"ActionPlay", "0"},
    {"PlayFileName", ""}, {"PlaySpeakPhrase", ""}, {"ActionRun", "0"}, {"RunFileName", ""},
    {"ActionSend", "0"}, {"SendTo", ""}, {"SendSubject", ""}, {"SendBody", ""},
    {"ActionRecord", "0"}, {"RecordType", "-1"}, {"RecordSaveToFile", "0"},
    {"RecordFileName", ""}, {"RecordSendEmail", "0"}, {"RecordEmailAddress", ""},
    {"RecordDuration", "0"}, {"MotionAngularFixed", "20"}, {"MotionAngularFaceColor", "10"},
    {"MotionAngularDriveToColor", "20"}, {"MotionAngularFaceObject", "10"},
    {"MotionAngularDriveToObject", "20"}, {"MotionLinearFixed", "20"},
    {"MotionLinearDriveToColor", "20"}, {"MotionLinearDriveToObject", "20"},
    {"MotionPowerStopped", "0"}, {"MotionPowerMoving", "60"}, {"MotionDetectCollisions", "0"},
    {"MotionDetectBumpSensitivity", "50"}, {"SoundTTSVoice", ""},
    {"RecognitionConfidenceThreshold", "1"}, {"RecognitionColorTolerance", "10"},
    {"RecognitionColorPercentage", "10"}, {"RecognitionMotionTolerance", "50"},
    {"RecognitionMotionPercentage", "20"}, {"VideoAutoSequence", "1"},
    {"VideoHorizontalResolution", "0"}, {"VideoVerticalResolution", "0"},
    {"VideoResolution", "0"}, {"VideoSequence", "1"}, {"VideoFramesPerSecond", "-1"},
    {"VideoCompressor", ""}, {"VideoSetDataRate", "0"}, {"VideoDataRate", "0"},
    {"VideoSetQuality", "0"}, {"VideoQuality", "0"}, {"VideoSetKeyframeRate", "0"},
    {"VideoKeyframeRate", "0"}, {"PhotoAutoSequence", "1"}, {"PhotoFormat", "3"},
    {"PhotoHorizontalResolution", "0"}, {"PhotoVerticalResolution", "0"},
    {"PhotoJpgQuality", "50"}, {"PhotoJpgSmoothing", "0"}, {"PhotoResolution", "0"},
    {"PhotoSequence", "1"}, {"AllowRerun", "0"}, {"Holdoff", "0"},
    {"MotionAvoidObstacles", "0"}, {"ObstacleAvoidanceMethod", "0"},
    {"ObstacleAvoidanceTolerance", "50"}, {"ObstacleAvoidanceStandoffDistance", "100"},
    {"ObstacleAvoidanceStandoffColorPercentage", "50"},
};

// The accessor matching the row's type gives a pointer and the others null, so the first hit tells
// the type; a row that is neither int nor double must be a string, or the last line dereferences
// null. Doubles need just two texts because each double default is zero.
std::string ValueText(const BehaviorField& row, const CBehavior& b) {
  if (const int* value = row.Int(b)) return std::to_string(*value);
  if (const double* value = row.Double(b)) return *value == 0.0 ? "0.000" : "not zero";
  return *row.String(b);
}

TEST(BehaviorRecord, DefaultOfEveryRowInTableOrder) {
  ASSERT_EQ(kDefaults.size(), BehaviorFieldTable.size());
  const CBehavior b;
  for (std::size_t i = 0; i < kDefaults.size(); ++i) {
    const BehaviorField& row = BehaviorFieldTable[i];
    EXPECT_STREQ(row.key, kDefaults[i].first) << "row " << i;
    EXPECT_EQ(ValueText(row, b), kDefaults[i].second) << row.key;
    // The lookup must return the table's own row, not a copy. Two rows with one key would fail
    // here too, as both lookups give the same address.
    EXPECT_EQ(FindBehaviorField(row.key), &row);
  }
  EXPECT_EQ(FindBehaviorField("name"), nullptr);
  EXPECT_EQ(FindBehaviorField("Name "), nullptr);
  // The slot and go-to fields have no row in the table, so their defaults are checked by hand.
  // Slot -1 is that of a record made outside a set.
  EXPECT_EQ(b.m_slot, -1);
  EXPECT_EQ(b.m_gotoX, 0.0);
  EXPECT_EQ(b.m_gotoY, 0.0);
  EXPECT_EQ(b.m_gotoUnits, -1);
  EXPECT_EQ(b.m_gotoAngularSpeed, 0);
  EXPECT_EQ(b.m_gotoLinearSpeed, 0);
}

TEST(BehaviorRecord, CopyAndAssignmentKeepTheTargetsSlot) {
  std::vector<CBehavior> set = NewSet(MAX_BEHAVIORS);
  set[5].SetName("Fifth");
  set[5].SoundRecognize = "hello";
  set[5].m_gotoX = 12.5;
  set[5].m_gotoLinearSpeed = 7;
  // Assignment takes the values, the go-to fields included, but leaves the target's slot number,
  // which is why slot 9 still has the default name Behavior 10 while it displays the copied name.
  set[9] = set[5];
  EXPECT_EQ(set[9].m_slot, 9);
  EXPECT_EQ(set[9].GetDefaultName(), "Behavior 10");
  EXPECT_EQ(set[9].GetDisplayName(), "Fifth");
  EXPECT_TRUE(set[9] == set[5]);
  // A copy made by construction has no place in a set, so its slot is -1 even though the source
  // has 5. Equality ignores the slot.
  const CBehavior copy(set[5]);
  EXPECT_EQ(copy.m_slot, -1);
  EXPECT_EQ(copy.m_gotoX, 12.5);
  EXPECT_EQ(copy.m_gotoLinearSpeed, 7);
  EXPECT_TRUE(copy == set[5]);
  set[9] = set[9];
  EXPECT_EQ(set[9].Name, "Fifth");
}

TEST(BehaviorRecord, Equality) {
  struct Case {
    const char* name;
    void (*change)(CBehavior&);
    bool equal;
  };
  // Comparison is by exact value: a distance of 1e-300 counts as a difference although the file
  // would show it as 0.000. Minus zero equals zero and a NaN equals nothing, as usual for doubles.
  // The go-to fields count although they have no table row.
  const Case cases[] = {
      {"slot only", [](CBehavior& b) { b.m_slot = 3; }, true},
      {"case of a string", [](CBehavior& b) { b.SoundRecognize = "Hello"; }, false},
      {"an int", [](CBehavior& b) { b.Holdoff = 1; }, false},
      {"a double", [](CBehavior& b) { b.MoveDistance = 1e-300; }, false},
      {"minus zero", [](CBehavior& b) { b.MoveDistance = -0.0; }, true},
      {"not a number", [](CBehavior& b) { b.MoveStopDistance = std::nan(""); }, false},
      {"go-to point", [](CBehavior& b) { b.m_gotoY = 1.0; }, false},
      {"go-to unit", [](CBehavior& b) { b.m_gotoUnits = UNIT_METERS; }, false},
      {"go-to speed", [](CBehavior& b) { b.m_gotoAngularSpeed = 4; }, false},
      {"last field", [](CBehavior& b) { b.ObstacleAvoidanceStandoffColorPercentage = 1; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBehavior a;
    a.SoundRecognize = "hello";
    CBehavior b(a);
    c.change(b);
    EXPECT_EQ(a == b, c.equal);
    EXPECT_EQ(a != b, !c.equal);
  }
}

TEST(BehaviorRecord, Names) {
  CBehavior free;
  EXPECT_EQ(free.GetDisplayName(), "");
  EXPECT_EQ(free.GetDefaultName(), "");
  std::vector<CBehavior> set = NewSet(MAX_BEHAVIORS);
  // The display name falls back to the default one while Name is empty. Default names count from
  // 1, so slot 95 is Behavior 96, and setting a name leaves the default name as it was.
  EXPECT_EQ(set[0].GetDisplayName(), "Behavior 1");
  EXPECT_EQ(set[95].GetDefaultName(), "Behavior 96");
  set[95].SetName("Last");
  EXPECT_EQ(set[95].GetDisplayName(), "Last");
  EXPECT_EQ(set[95].GetDefaultName(), "Behavior 96");
}

TEST(DistanceUnit, ToCentimeters) {
  struct Case {
    double value;
    int unit;
    double fallback;
    double expected;
  };
  // Feet count 30.48 cm and inches 2.54, so 3 inches give 7.62, and a negative distance keeps its
  // sign. A value of 0, a missing unit and the unknown unit 17 give the caller's fallback: 0
  // metres with fallback 7 is 7, not 0.
  const Case cases[] = {
      {2.0, UNIT_FEET, 60.96, 60.96},     {0.0, UNIT_METERS, 7.0, 7.0},
      {90.0, UNIT_DEGREES, 0.0, 0.0},     {3.0, UNIT_INCHES, 1.0, 7.62},
      {1.5, UNIT_METERS, 1.0, 150.0},     {42.0, UNIT_CENTIMETERS, 1.0, 42.0},
      {-1.0, UNIT_FEET, 0.0, -30.48},     {5.0, UNIT_NONE, 9.0, 9.0},
      {5.0, 17, 9.0, 9.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(DistanceToCentimeters(c.value, c.unit, c.fallback), c.expected)
        << c.value << " in unit " << c.unit;
  }
}

TEST(DistanceUnit, FromTextAndNames) {
  struct Case {
    const char* text;
    int fallback;
    int expected;
  };
  // Letter case is ignored and short forms such as m and cm are taken, but the text is not
  // trimmed: a leading space makes feet unknown, and unknown or empty text gives the fallback.
  const Case cases[] = {
      {"METERS", -1, UNIT_METERS}, {"m", -1, UNIT_METERS},     {"cm", -1, UNIT_CENTIMETERS},
      {"Degrees", -1, UNIT_DEGREES}, {"feet", -1, UNIT_FEET},  {"Inch", -1, UNIT_INCHES},
      {"yards", 3, 3},              {"", 2, 2},                 {" feet", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DistanceUnitFromText(c.text, c.fallback), c.expected) << '"' << c.text << '"';
  }
  // Ties the two functions together: the name of each unit must read back as that unit. The loop
  // relies on the unit constants being consecutive from UNIT_FEET to UNIT_DEGREES.
  for (int unit = UNIT_FEET; unit <= UNIT_DEGREES; ++unit) {
    EXPECT_EQ(DistanceUnitFromText(DistanceUnitName(unit), -1), unit);
  }
  EXPECT_STREQ(DistanceUnitName(UNIT_CENTIMETERS), "Centimeters");
  EXPECT_STREQ(DistanceUnitName(-1), "");
  EXPECT_STREQ(DistanceUnitName(5), "");
}

// ---- inactive fields -----------------------------------------------------------------------------

TEST(BehaviorRecord, ResetInactiveFields) {
  const CBehavior defaults;
  struct Case {
    const char* name;
    void (*kept)(CBehavior&);     // the fields in use
    void (*dropped)(CBehavior&);  // fields that the ones in use leave unused
  };
  const Case cases[] = {
      {"nothing on: everything goes", [](CBehavior&) {},
       [](CBehavior& b) {
         // No condition and no action is on, so settings that would be valid with their switch are
         // cleared too, including Holdoff and AllowRerun.
         b.SightType = SIGHT_COLOR;
         b.SightColor = 5;
         b.MoveType = MOVE_FIXED;
         b.MotionLinearFixed = 5;
         b.RecordType = RECORD_VIDEO;
         b.VideoQuality = 5;
         b.AllowRerun = 1;
         b.Holdoff = 5;
         b.PlaySpeakPhrase = "x";
         b.SoundTTSVoice = "voice";
       }},
      {"sight colour keeps its settings",
       [](CBehavior& b) {
         b.ConditionSight = 1;
         b.SightType = SIGHT_COLOR;
         b.SightColor = 5;
         b.RecognitionColorTolerance = 30;
         b.Holdoff = 4;
       },
       [](CBehavior& b) {
         // The sight type picks colour, so the object name and the motion tolerance are not in use
         // even though the sight condition is on.
         b.SightObjectName = "cup";
         b.RecognitionMotionTolerance = 1;
       }},
      {"drive toward a colour keeps the colour finder's settings",
       [](CBehavior& b) {
         b.ConditionSound = 1;
         b.SoundLevel = 2;
         b.ActionMove = 1;
         b.MoveType = MOVE_DRIVE_TOWARD;
         b.MoveTowardColor = 255;
         b.MoveStopDistance = 30.0;
         // The colour finder serves the move here, with no sight condition on, so its settings
         // must be kept for either user.
         b.RecognitionColorTolerance = 30;
         b.RecognitionColorPercentage = 40;
         b.MotionLinearDriveToColor = 9;
       },
       [](CBehavior& b) {
         b.MotionLinearDriveToObject = 9;
         b.MotionLinearFixed = 9;
       }},
      {"rotate toward an object",
       [](CBehavior& b) {
         b.ActionMove = 1;
         b.MoveType = MOVE_ROTATE_TOWARD;
         b.MoveTowardObjectName = "cup";
         b.MotionAngularFaceObject = 3;
       },
       [](CBehavior& b) {
         // Turning toward an object uses neither the colour finder nor a distance, so these go
         // although a move is on.
         b.RecognitionColorTolerance = 30;
         b.MotionAngularFaceColor = 3;
         b.MoveDistance = 2.0;
       }},
      {"move switched off",
       [](CBehavior& b) {
         b.ActionRun = 1;
         b.RunFileName = "x";
       },
       [](CBehavior& b) {
         // ActionMove stays 0, and with it off the move's type, power and avoidance settings lose
         // their use.
         b.MoveType = MOVE_FIXED;
         b.MoveDistance = 2.0;
         b.MotionPowerMoving = 80;
         b.MotionAvoidObstacles = 1;
         b.ObstacleAvoidanceTolerance = 10;
       }},
      {"photo mailed, not saved",
       [](CBehavior& b) {
         b.ActionRecord = 1;
         b.RecordType = RECORD_PHOTO;
         b.RecordSendEmail = 1;
         b.RecordEmailAddress = "a@b";
         b.PhotoFormat = 0;
       },
       [](CBehavior& b) {
         // The file name goes because RecordSaveToFile is 0, the duration and video quality
         // because the record type is a photo.
         b.RecordFileName = "photo";
         b.RecordDuration = 10;
         b.VideoQuality = 4;
       }},
      {"spoken phrase keeps its voice",
       [](CBehavior& b) {
         b.ActionPlay = 1;
         b.PlaySpeakPhrase = "hi";
         // Kept with ActionPlay on; the first case has a phrase and a voice too, but loses both
         // because playing is off.
         b.SoundTTSVoice = "voice";
       },
       [](CBehavior& b) {
         b.ReceiveBody = "x";
         b.SequenceAfter = 3;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBehavior b;
    // The two functions of a case must set different fields, or the second would overwrite what
    // the first wants kept.
    c.kept(b);
    c.dropped(b);
    b.ResetInactiveFields(defaults);
    CBehavior expected;
    c.kept(expected);
    // Comparing whole records catches both kinds of slip: a used field that was cleared and an
    // unused one that survived.
    EXPECT_TRUE(b == expected);
  }
}

// ---- avoidance settings --------------------------------------------------------------------------

class RecordingDetector final : public AvoidanceSettingsTarget {
 public:
  void UseColorMethod() override { calls.push_back("colour"); }
  void UseIntensityMethod() override { calls.push_back("intensity"); }
  void SetTolerance(double tolerance) override {
    calls.push_back("tolerance " + std::to_string(tolerance));
  }
  std::vector<std::string> calls;
};

TEST(BehaviorRecord, ApplyAvoidanceSettings) {
  CBehavior b;
  // The record holds ten times the value handed to the detector: 70 arrives as 7.0.
  b.ObstacleAvoidanceTolerance = 70;
  RecordingDetector detector;
  b.ApplyAvoidanceSettings(detector);
  EXPECT_TRUE(detector.calls.empty());  // the behaviour does not avoid obstacles
  b.MotionAvoidObstacles = 1;
  b.ApplyAvoidanceSettings(detector);
  b.ObstacleAvoidanceMethod = AVOID_METHOD_COLOR;
  b.ApplyAvoidanceSettings(detector);
  // One detector gathers both later calls, so the list also shows the order in which the method
  // and then the tolerance are set. The first pair is intensity, the default method.
  EXPECT_EQ(detector.calls, (std::vector<std::string>{"intensity", "tolerance 7.000000",
                                                      "colour", "tolerance 7.000000"}));
}

}  // namespace
}  // namespace orvo::behaviors
