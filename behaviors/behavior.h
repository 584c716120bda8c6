#pragma once
// CBehavior: one rule of the robot, as a plain record. Conditions (something seen, a sound or
// phrase, a time, an incoming email, the end of another behaviour) trigger actions (move, play
// or speak, run a program, send an email, take a photo or video); the remaining fields are the
// settings that only this behaviour uses.
//
// The saved fields are named by their file keys (behavior_field_table.h lists them with their
// types); `m_slot` and the go-to-point fields are never saved. Value semantics: copying and
// assignment carry every field but `m_slot`, which stays the target's (-1 for a new copy), and
// equality compares every field but `m_slot` (strings by their bytes, doubles exactly).
//
// A new record holds the defaults; its motion speeds, powers, bump sensitivity and avoidance
// values come from GetBehaviorMotionDefaults (behavior_motion_defaults.h).
//
// Strings are 8-bit bytes as the user typed them; nothing here transcodes them.

#include <string>

#include "behaviors/behavior_types.h"

namespace orvo::robot {
class CRobot;
}

namespace orvo::behaviors {

class AvoidanceSettingsTarget;

class CBehavior {
 public:
  CBehavior();
  CBehavior(const CBehavior& other);
  CBehavior& operator=(const CBehavior& other);
  virtual ~CBehavior();

  bool operator==(const CBehavior& other) const;
  bool operator!=(const CBehavior& other) const { return !(*this == other); }

  // `Name` when it is set, else the default name.
  std::string GetDisplayName() const;
  // "Behavior N" with N = m_slot + 1; empty for a record outside the set (m_slot negative).
  std::string GetDefaultName() const;
  void SetName(const std::string& name) { Name = name; }

  // Pushes this behaviour's eight speeds and two powers into the robot core before its move,
  // and its stand-off distance and colour fraction when it avoids obstacles.
  void ApplyMotionSettings(robot::CRobot& robot) const;
  // When this behaviour avoids obstacles: the detector's method and tolerance.
  void ApplyAvoidanceSettings(AvoidanceSettingsTarget& detector) const;

  // The conditions (BehaviorConditionMask) or actions (BehaviorActionMask) among `mask` that
  // are switched on and complete; with `report`, one application-log line for each incomplete
  // one (behavior_validation.cpp). kAllItems asks for all five.
  int ValidateConditions(int mask, bool report) const;
  int ValidateActions(int mask, bool report) const;

  // Sets the fields that this behaviour's switches and choices leave unused to the values of
  // `defaults` (behavior_inactive_fields.cpp).
  void ResetInactiveFields(const CBehavior& defaults);

  // ---- fields, in declaration order --------------------------------------------------------
  std::string Name;
  int m_slot = -1;  // 0 to 95 in the main window's set; gives the default name
  int ConditionSight = 0;
  int SightType = -1;
  int SightColor = -1;  // 0x00BBGGRR
  std::string SightObjectName;
  int ConditionSound = 0;
  int SoundLevel = -1;  // 0 to 5
  std::string SoundRecognize;
  int ConditionTime = 0;
  int TimeHours = 0;  // 1 to 12; 0 none
  int TimeMinutes = 0;
  int TimeModifier = -1;
  int TimeRepeatInterval = -1;  // [s]; 0 once
  int ConditionReceive = 0;
  std::string ReceiveSender;
  std::string ReceiveSubject;
  std::string ReceiveBody;
  int ConditionSequence = 0;
  int SequenceAfter = -1;  // slot of the behaviour this one follows
  int ActionMove = 0;
  int MoveType = -1;
  int MoveTowardColor = -1;  // 0x00BBGGRR
  std::string MoveTowardObjectName;
  double MoveStopDistance = 0.0;  // object: in MoveStopDistanceUnits; colour: percent of frame
  int MoveStopDistanceUnits = -1;
  double MoveDistance = 0.0;  // in MoveDistanceUnits (degrees for right and left)
  int MoveDistanceUnits = -1;
  double m_gotoX = 0.0;  // target point of a MOVE_GOTO_XY move, in m_gotoUnits
  double m_gotoY = 0.0;
  int m_gotoUnits = -1;
  int MoveDirection = -1;
  int ActionPlay = 0;
  std::string PlayFileName;
  std::string PlaySpeakPhrase;
  int ActionRun = 0;
  std::string RunFileName;
  int ActionSend = 0;
  std::string SendTo;
  std::string SendSubject;
  std::string SendBody;
  int ActionRecord = 0;
  int RecordType = -1;
  int RecordSaveToFile = 0;
  std::string RecordFileName;
  int RecordSendEmail = 0;
  std::string RecordEmailAddress;
  int RecordDuration = 0;  // [s]
  int MotionAngularFixed = 0;          // [deg/s]
  int MotionAngularFaceColor = 0;      // [deg/s]
  int MotionAngularDriveToColor = 0;   // [deg/s]
  int MotionAngularFaceObject = 0;     // [deg/s]
  int MotionAngularDriveToObject = 0;  // [deg/s]
  int m_gotoAngularSpeed = 0;          // [deg/s]
  int MotionLinearFixed = 0;           // [cm/s]
  int MotionLinearDriveToColor = 0;    // [cm/s]
  int MotionLinearDriveToObject = 0;   // [cm/s]
  int m_gotoLinearSpeed = 0;           // [cm/s]
  int MotionPowerMoving = 0;           // [percent]
  int MotionPowerStopped = 0;          // [percent]
  int MotionDetectCollisions = 0;
  int MotionDetectBumpSensitivity = 0;
  std::string SoundTTSVoice;
  int RecognitionConfidenceThreshold = 1;
  int RecognitionColorTolerance = 10;
  int RecognitionColorPercentage = 10;
  int RecognitionMotionTolerance = 50;
  int RecognitionMotionPercentage = 20;
  int VideoAutoSequence = 1;
  int VideoHorizontalResolution = 0;
  int VideoVerticalResolution = 0;
  int VideoResolution = 0;
  int VideoSequence = 1;
  int VideoFramesPerSecond = -1;
  std::string VideoCompressor;
  int VideoSetDataRate = 0;
  int VideoDataRate = 0;  // [kB/s]
  int VideoSetQuality = 0;
  int VideoQuality = 0;
  int VideoSetKeyframeRate = 0;
  int VideoKeyframeRate = 0;
  int PhotoAutoSequence = 1;
  int PhotoFormat = 3;  // 0 .bmp, 1 .tif, 2 .png, 3 .jpg
  int PhotoHorizontalResolution = 0;
  int PhotoVerticalResolution = 0;
  int PhotoJpgQuality = 50;
  int PhotoJpgSmoothing = 0;
  int PhotoResolution = 0;
  int PhotoSequence = 1;
  int AllowRerun = 0;
  int Holdoff = 0;  // [s]
  int MotionAvoidObstacles = 0;
  int ObstacleAvoidanceMethod = AVOID_METHOD_INTENSITY;
  int ObstacleAvoidanceTolerance = 0;                // ten times the detector's tolerance
  int ObstacleAvoidanceStandoffDistance = 0;         // [cm]
  int ObstacleAvoidanceStandoffColorPercentage = 0;  // [percent]

 private:
  // Copies every field but m_slot.
  void CopyFields(const CBehavior& other);
};

}  // namespace orvo::behaviors
