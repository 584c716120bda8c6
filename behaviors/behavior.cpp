/*
 * Fills, copies and compares behaviour records, and hands their settings to the robot and the
 * obstacle detector. Copying and comparing walk the rows of BehaviorFieldTable and then take the
 * five go-to members by hand, so a new field needs either a table row or a line in both CopyFields
 * and operator==. The two Apply methods only read the record, and what they set for obstacle
 * avoidance depends on MotionAvoidObstacles being non-zero.
 */
#include "behaviors/behavior.h"

#include "behaviors/avoidance_settings_target.h"
#include "behaviors/behavior_field_table.h"
#include "behaviors/behavior_motion_defaults.h"
#include "robot/robot.h"

namespace orvo::behaviors {

// Runs after the member initialisers and replaces their zeros; the two go-to speeds are not among
// the defaults and stay 0.
CBehavior::CBehavior() {
  const BehaviorMotionDefaults defaults = GetBehaviorMotionDefaults();
  MotionAngularFixed = defaults.angularFixed;
  MotionAngularFaceColor = defaults.angularFaceColor;
  MotionAngularDriveToColor = defaults.angularDriveToColor;
  MotionAngularFaceObject = defaults.angularFaceObject;
  MotionAngularDriveToObject = defaults.angularDriveToObject;
  MotionLinearFixed = defaults.linearFixed;
  MotionLinearDriveToColor = defaults.linearDriveToColor;
  MotionLinearDriveToObject = defaults.linearDriveToObject;
  MotionPowerStopped = defaults.powerStopped;
  MotionPowerMoving = defaults.powerMoving;
  MotionDetectBumpSensitivity = defaults.bumpSensitivity;
  ObstacleAvoidanceTolerance = defaults.avoidanceTolerance;
  ObstacleAvoidanceStandoffDistance = defaults.standoffDistance;
  ObstacleAvoidanceStandoffColorPercentage = defaults.standoffColorPercentage;
}

// The member initialisers give the constant defaults; everything but the slot is then copied.
CBehavior::CBehavior(const CBehavior& other) { CopyFields(other); }

CBehavior& CBehavior::operator=(const CBehavior& other) {
  if (this != &other) CopyFields(other);
  return *this;
}

CBehavior::~CBehavior() = default;

void CBehavior::CopyFields(const CBehavior& other) {
  for (const BehaviorField& row : BehaviorFieldTable) row.Copy(other, *this);
  m_gotoX = other.m_gotoX;
  m_gotoY = other.m_gotoY;
  m_gotoUnits = other.m_gotoUnits;
  m_gotoAngularSpeed = other.m_gotoAngularSpeed;
  m_gotoLinearSpeed = other.m_gotoLinearSpeed;
}

// Stops at the first difference. The go-to point is compared exactly, so a NaN coordinate makes a
// record unequal even to its own copy.
bool CBehavior::operator==(const CBehavior& other) const {
  for (const BehaviorField& row : BehaviorFieldTable) {
    if (!row.Equal(*this, other)) return false;
  }
  return m_gotoX == other.m_gotoX && m_gotoY == other.m_gotoY &&
         m_gotoUnits == other.m_gotoUnits && m_gotoAngularSpeed == other.m_gotoAngularSpeed &&
         m_gotoLinearSpeed == other.m_gotoLinearSpeed;
}

// A record with neither a name nor a slot gives an empty string.
std::string CBehavior::GetDisplayName() const {
  return Name.empty() ? GetDefaultName() : Name;
}

std::string CBehavior::GetDefaultName() const {
  if (m_slot < 0) return {};
  // Slots count from 0 and names from 1: slot 0 is "Behavior 1" and slot 95 is "Behavior 96".
  return "Behavior " + std::to_string(m_slot + 1);
}

void CBehavior::ApplyMotionSettings(robot::CRobot& robot) const {
  // A reference, so the assignments below change the robot's own speeds; a copy would lose them.
  robot::MotionSpeeds& speeds = robot.m_speeds;
  speeds.fixedAngular = MotionAngularFixed;
  speeds.faceColorAngular = MotionAngularFaceColor;
  speeds.driveToColorAngular = MotionAngularDriveToColor;
  speeds.faceObjectAngular = MotionAngularFaceObject;
  speeds.driveToObjectAngular = MotionAngularDriveToObject;
  speeds.fixedLinear = MotionLinearFixed;
  speeds.driveToColorLinear = MotionLinearDriveToColor;
  speeds.driveToObjectLinear = MotionLinearDriveToObject;
  robot.SetStoppedPower(MotionPowerStopped);
  robot.SetMovingPower(MotionPowerMoving);
  // With avoidance off, this method leaves the robot's earlier stand-off values in place.
  if (MotionAvoidObstacles != 0) {
    robot.SetStandoffDistance(ObstacleAvoidanceStandoffDistance);
    // The record holds a percentage and the robot takes a fraction: 25 becomes 0.25.
    robot.SetStandoffColorFraction(ObstacleAvoidanceStandoffColorPercentage * 0.01);
  }
}

void CBehavior::ApplyAvoidanceSettings(AvoidanceSettingsTarget& detector) const {
  if (MotionAvoidObstacles == 0) return;
  // Any value other than AVOID_METHOD_INTENSITY selects the colour method, even one that names no
  // method.
  if (ObstacleAvoidanceMethod != AVOID_METHOD_INTENSITY) {
    detector.UseColorMethod();
  } else {
    detector.UseIntensityMethod();
  }
  // The record holds tenths in a whole number, so 35 sets a tolerance of 3.5.
  detector.SetTolerance(ObstacleAvoidanceTolerance * 0.1);
}

}  // namespace orvo::behaviors
