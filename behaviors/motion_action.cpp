/*
 * Turns drive-button masks and a behaviour's motion settings into robot commands and reports how
 * they end. Drive and StartBehaviorMotion issue a command and keep its sequence number in
 * m_sequence; the robot later calls OnRobotCompletion, and Completed accepts only that number.
 * m_lock guards the mode, the sequence and the target colour, which the GUI calls, the completions
 * and the tracker updates share. A behaviour's motion takes precedence over the manual drive until
 * it completes or Stop is called.
 */
#include "behaviors/motion_action.h"

#include <cmath>
#include <limits>

#include "app/app_log.h"
#include "behaviors/avoidance_settings_target.h"
#include "behaviors/behavior.h"
#include "behaviors/behavior_types.h"
#include "behaviors/distance_unit.h"
#include "behaviors/obstacle_detector_target.h"
#include "robot/bump_detector.h"
#include "robot/color_tracker.h"
#include "robot/object_tracker.h"
#include "robot/robot_status_text.h"
#include "vision/obstacle_detector.h"

namespace orvo::behaviors {
namespace {

using robot::RobotStatus;

// The stop area [pixels] of a colour drive: the stop distance read as a percentage of the
// frame. Computed in double and checked, so that no file value overflows the conversion; 0
// (no command) for a result that is not finite or below one pixel.
unsigned ColorStopArea(int frameWidth, int frameHeight, double percent) {
  // For a 320 x 240 frame and 50 percent: 76800 * 50 * 0.01 = 38400 pixels. At 0.001 percent the
  // result is 0.768 and the function returns 0, as it does for a negative percentage.
  const double area = static_cast<double>(frameWidth) * frameHeight * percent * 0.01;
  if (!std::isfinite(area) || area < 1.0) return 0;
  // Converting a double beyond the range of unsigned is undefined, so a larger area is held at the
  // maximum.
  if (area >= static_cast<double>(std::numeric_limits<unsigned>::max())) {
    return std::numeric_limits<unsigned>::max();
  }
  return static_cast<unsigned>(area);
}

std::string PlainStatusText(int status) {
  const char* text = robot::RobotStatusText(status);
  // Building a std::string from a null pointer is undefined, so a status without a text becomes an
  // empty one.
  return text != nullptr ? text : "";
}

}  // namespace

CMotionAction::CMotionAction(MotionActionOwner& owner, const ManualDriveSettings& motionPage,
                             MotionActionParts parts)
    : m_owner(owner), m_motionPage(motionPage), m_parts(parts) {
  Register();
  // The robot's link in the log: when a drive or a motion ends because the boards no longer
  // answer, the user can see when they answer again.
  m_parts.robot->SetLinkCallback([](bool connected) {
    app::LogPrintf("%s", connected ? kRobotLinkBackText : kRobotLinkLostText);
  });
}

CMotionAction::~CMotionAction() {
  // Unregistering waits for a delivery in progress, so it runs without the lock.
  m_parts.robot->SetLinkCallback({});
  m_parts.robot->SetCompletionCallback(nullptr, nullptr);
  // Named with its class because virtual dispatch would not reach a derived class from a
  // destructor anyway.
  CMotionAction::Stop();
}

void CMotionAction::Register() {
  m_parts.robot->SetCompletionCallback(&CMotionAction::OnRobotCompletion, this);
}

bool CMotionAction::IsDone() { return m_done.load(); }

MotionMode CMotionAction::Mode() const {
  std::lock_guard lock(m_lock);
  return m_mode;
}

int CMotionAction::TargetColor() const {
  std::lock_guard lock(m_lock);
  return m_targetColor;
}

void CMotionAction::Stop() {
  std::lock_guard lock(m_lock);
  StopLocked();
}

// The caller holds m_lock. StartBehaviorMotion uses this too, so each behaviour motion begins with
// both detectors off and no target left from the one before.
void CMotionAction::StopLocked() {
  SetCollisionDetection(false, 0);
  SetObstacleAvoidance(false);
  m_parts.objectTracker->Update(false, nullptr, 0, 0, 0.0);
  m_parts.colorTracker->Reset();
  m_mode = MOTION_IDLE;
  // The halt's own notice, and that of the command it preempts, no longer count.
  m_sequence = 0;
  m_parts.robot->MoveVW(0.0, 0.0);
  m_targetColor = -1;
}

void CMotionAction::SetObstacleAvoidance(bool on) {
  if (on == m_bAvoidObstacles) return;
  if (m_parts.obstacles != nullptr) m_parts.obstacles->SetAvoidanceEnabled(on);
  m_bAvoidObstacles = on;
}

// The sensitivity is taken over only on the change from off to on. A new value therefore needs the
// detection switched off first, which StopLocked does before each behaviour motion.
void CMotionAction::SetCollisionDetection(bool on, int sensitivity) {
  if (on == m_bDetectCollisions) return;
  if (m_parts.collisions != nullptr) {
    if (on) m_parts.collisions->SetThreshold(static_cast<double>(sensitivity));
    m_parts.collisions->SetEnabled(on);
  }
  m_bDetectCollisions = on;
}

bool CMotionAction::Drive(unsigned bits) {
  Register();  // another part of the program may have registered since
  std::lock_guard lock(m_lock);
  // Manual keys do not interrupt a behaviour's motion; the caller gets false and the robot's
  // command stays as it is.
  if (m_mode == MOTION_BEHAVIOR) return false;
  robot::CRobot& robot = *m_parts.robot;
  robot.SetStoppedPower(m_motionPage.MotionPowerStopped);
  robot.SetMovingPower(m_motionPage.MotionPowerMoving);
  m_parts.objectTracker->Update(false, nullptr, 0, 0, 0.0);

  if (m_motionPage.MotionSwapDirections != 0) {
    // Both bits are read before either is cleared, so a mask with both survives the exchange and
    // still cancels out below.
    const unsigned forward = bits & DRIVE_FORWARD;
    const unsigned backward = bits & DRIVE_BACKWARD;
    bits &= ~static_cast<unsigned>(DRIVE_FORWARD | DRIVE_BACKWARD);
    if (forward != 0) bits |= DRIVE_BACKWARD;
    if (backward != 0) bits |= DRIVE_FORWARD;
  }
  const double angular = m_motionPage.MotionAngularManual;  // [deg/s]
  const double linear = m_motionPage.MotionLinearManual;    // [cm/s]
  // A positive w turns left and a positive v drives forward; opposite bits add up to zero. With
  // the default settings, forward and left together give v = 10 and w = 30, while left and right
  // together give w = 0.
  double w = 0.0;
  if ((bits & DRIVE_TURN_RIGHT) != 0) w = -angular;
  if ((bits & DRIVE_TURN_LEFT) != 0) w += angular;
  double v = 0.0;
  if ((bits & DRIVE_FORWARD) != 0) v = linear;
  if ((bits & DRIVE_BACKWARD) != 0) v -= linear;

  robot::CommandSequence sequence = 0;
  const RobotStatus status = robot.MoveVW(v, w, {.sequence = &sequence});
  // An empty mask ends the manual drive whatever the robot answers, and its completion is ignored
  // because m_sequence is 0. A refused command with bits set leaves the mode and sequence of the
  // earlier one. Completed waits for the same lock, so it cannot compare numbers before the new
  // one is stored.
  if (bits == 0) {
    m_mode = MOTION_IDLE;
    m_sequence = 0;
  } else if (status == robot::RS_SUCCESS) {
    m_mode = MOTION_MANUAL;
    m_sequence = sequence;
  }
  return status == robot::RS_SUCCESS;
}

int CMotionAction::StartBehaviorMotion(const CBehavior& record, int frameWidth, int frameHeight) {
  Register();
  std::lock_guard lock(m_lock);
  StopLocked();
  app::LogPrintf("Starting robot motion");
  m_behaviorName = record.GetDisplayName();  // an unnamed behaviour by the name its tab shows

  // Speeds, thresholds and avoidance settings are applied before the command is issued, so the
  // motion runs under them from its start.
  record.ApplyMotionSettings(*m_parts.robot);
  SetCollisionDetection(record.MotionDetectCollisions != 0, record.MotionDetectBumpSensitivity);
  if (m_parts.obstacles != nullptr) {
    ObstacleDetectorTarget target(*m_parts.obstacles);
    record.ApplyAvoidanceSettings(target);
  }
  SetObstacleAvoidance(record.MotionAvoidObstacles != 0);

  robot::CommandSequence sequence = 0;
  const RobotStatus status = IssueCommand(record, frameWidth, frameHeight, {.sequence = &sequence});
  if (status == robot::RS_SUCCESS) {
    m_mode = MOTION_BEHAVIOR;
    m_sequence = sequence;
    // IsDone turns false only once the robot has accepted the command; after a refusal the flag
    // keeps its earlier value.
    m_done.store(false);
    m_result.store(0);
    m_bStarted.store(true);
    app::LogPrintf("Successfully started robot motion");
    return robot::RS_SUCCESS;
  }
  // A refusal, or no command at all (0): the behaviour's text of that status.
  app::LogPrintf("%s", robot::RobotStatusBehaviorText(status, m_behaviorName).c_str());
  return status;
}

RobotStatus CMotionAction::IssueCommand(const CBehavior& record, int frameWidth, int frameHeight,
                                        const robot::CommandOptions& options) {
  robot::CRobot& robot = *m_parts.robot;
  // An object name takes precedence over a colour. With neither (no name and colour -1), the
  // toward moves return RS_IDLE and no command is issued.
  const bool toObject = !record.MoveTowardObjectName.empty();
  const int color = record.MoveTowardColor;
  switch (record.MoveType) {
    case MOVE_ROTATE_TOWARD:
      if (toObject) {
        return robot.FaceObject(record.MoveTowardObjectName.c_str(), 5.0, -180.0, 180.0, 360.0,
                                options);
      }
      if (color == -1) return robot::RS_IDLE;
      // UpdateColorTarget passes on only blobs of this colour, so it has to be set for a colour
      // move to get any sightings.
      m_targetColor = color;
      return robot.FaceColor(0.0, 0.0, 0.0, 360.0, options);
    case MOVE_DRIVE_TOWARD: {
      if (toObject) {
        const double stop = DistanceToCentimeters(
            record.MoveStopDistance, record.MoveStopDistanceUnits, kDefaultObjectStopDistance);
        return robot.GotoObject(record.MoveTowardObjectName.c_str(), stop, 5.0, 10.0, 10.0,
                                options);
      }
      if (color == -1) return robot::RS_IDLE;
      const unsigned area = ColorStopArea(frameWidth, frameHeight, record.MoveStopDistance);
      if (area == 0) return robot::RS_IDLE;
      m_targetColor = color;
      return robot.GotoColor(area, 30.0, options);
    }
    case MOVE_FIXED: {
      const double d = DistanceToCentimeters(record.MoveDistance, record.MoveDistanceUnits, 0.0);
      switch (record.MoveDirection) {
        case DIRECTION_FORWARD: return robot.Move(d, options);
        case DIRECTION_BACKWARD: return robot.Move(-d, options);
        // Turns use MoveDistance as it stands, without the unit conversion applied to d. As in
        // Drive, a positive angle is to the left: 90 with DIRECTION_RIGHT becomes Rotate(-90).
        case DIRECTION_RIGHT: return robot.Rotate(-record.MoveDistance, options);
        case DIRECTION_LEFT: return robot.Rotate(record.MoveDistance, options);
        default: return robot::RS_IDLE;
      }
    }
    case MOVE_GOTO_XY:
      return robot.GotoXY(DistanceToCentimeters(record.m_gotoX, record.m_gotoUnits, 0.0),
                          DistanceToCentimeters(record.m_gotoY, record.m_gotoUnits, 0.0),
                          record.m_gotoLinearSpeed, record.m_gotoAngularSpeed, options);
    default:
      return robot::RS_IDLE;
  }
}

void CMotionAction::OnRobotCompletion(robot::RobotState* state, robot::CommandSequence sequence,
                                      void* context) {
  if (state == nullptr || context == nullptr) return;
  static_cast<CMotionAction*>(context)->Completed(*state, sequence);
}

void CMotionAction::Completed(const robot::RobotState& state, robot::CommandSequence sequence) {
  std::lock_guard lock(m_lock);
  // A notice of a stopped or replaced command carries an old number and is dropped here. Zero
  // means that no command is awaited.
  if (sequence == 0 || sequence != m_sequence) return;  // not the command this action issued
  const int status = state.status;
  switch (m_mode) {
    case MOTION_MANUAL:
      // The mode stays manual after a failure, since the keys may still be held; the next Drive
      // call sets it anew.
      if (status != robot::RS_SUCCESS) m_owner.PostMotionStatus(status);
      return;
    case MOTION_IDLE:
      return;
    case MOTION_BEHAVIOR:
      break;
  }
  SetCollisionDetection(false, 0);
  SetObstacleAvoidance(false);
  m_mode = MOTION_IDLE;
  m_targetColor = -1;
  m_sequence = 0;
  if (status == robot::RS_SUCCESS) {
    app::LogPrintf("Successfully finished robot motion");
  } else if (status < robot::RS_SUCCESS) {
    app::LogPrintf("%s", robot::RobotStatusBehaviorText(status, m_behaviorName).c_str());
  } else {
    app::LogPrintf("Error completing robot motion: %s",
                   robot::RobotStatusBehaviorText(status, m_behaviorName).c_str());
  }
  // The result is stored before the done flag, so whoever sees IsDone turn true does not read the
  // result of an earlier motion.
  m_result.store(status == robot::RS_SUCCESS ? 1 : 0);
  m_done.store(true);
  m_owner.PostAPIEvent(status == robot::RS_SUCCESS ? std::string("move done")
                                                    : "move error " + PlainStatusText(status));
}

void CMotionAction::UpdateObjectTarget(const char* objectName, int x, int frameWidth,
                                       double distanceCm) {
  if (objectName == nullptr) return;
  std::lock_guard lock(m_lock);
  // A distance of exactly 0 is treated as no measurement and is not passed on.
  if (m_mode != MOTION_BEHAVIOR || distanceCm == 0.0) return;
  // Sightings of other objects are dropped, so that they cannot steer the robot away from the
  // object the tracker is following.
  if (m_parts.objectTracker->GetObjectName() != objectName) return;
  m_parts.objectTracker->Update(true, objectName, x, frameWidth, distanceCm);
}

void CMotionAction::UpdateColorTarget(int color, const std::vector<vision::ColorBlob>& blobs,
                                      int frameWidth) {
  std::lock_guard lock(m_lock);
  // Outside a colour move m_targetColor is -1, so sightings of an ordinary colour end here.
  if (m_mode != MOTION_BEHAVIOR || m_targetColor != color) return;
  m_parts.colorTracker->Update(blobs, frameWidth);
}

}  // namespace orvo::behaviors
