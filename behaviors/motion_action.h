#pragma once
// The one object through which the GUI side moves the robot: manual driving (arrow keys and
// drive buttons, a controlling PC's drive packet), behaviour motions started by the run engine
// and the text interface's move command. Before a behaviour motion it pushes the behaviour's
// motion, collision and obstacle settings, then issues exactly one robot command; it feeds the
// trackers while that motion runs and turns the command's completion into the result, log
// lines, a motion-status message and a text-interface event.
//
// Threads: Drive, StartBehaviorMotion, Stop and UpdateObjectTarget on the GUI thread,
// UpdateColorTarget on the vision camera thread, OnRobotCompletion on the control thread (the
// robot core delivers its notices after releasing its mutex). One recursive lock serialises
// them. Only the notice of the command this action issued last counts: every other one (a
// command it preempted, Stop's halt) is dropped by its sequence number. The callback is
// (re-)registered outside the lock, since the robot core waits for a delivery in progress.
// Destroy the action only after the control thread has been joined.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "behaviors/behavior_motion.h"
#include "behaviors/manual_drive_settings.h"
#include "robot/robot.h"
#include "vision/color_blob.h"

namespace orvo::robot {
class BumpDetector;
class ColorTracker;
class ObjectTracker;
}  // namespace orvo::robot
namespace orvo::vision {
class ObstacleDetector;
}

namespace orvo::behaviors {

class CBehavior;

// Where the motion action reports: the main window.
class MotionActionOwner {
 public:
  virtual ~MotionActionOwner() = default;
  // A manual drive ended with a status other than success (WM_MOTION_STATUS). Any thread.
  virtual void PostMotionStatus(int status) = 0;
  // An event line for a logged-in text-interface client. Any thread.
  virtual void PostAPIEvent(const std::string& line) = 0;
};

// The robot core, trackers and detectors the action works with (the process-wide ones in the
// program, a test's own otherwise). All must outlive the action.
struct MotionActionParts {
  robot::CRobot* robot = nullptr;
  robot::ObjectTracker* objectTracker = nullptr;
  robot::ColorTracker* colorTracker = nullptr;
  robot::BumpDetector* collisions = nullptr;
  vision::ObstacleDetector* obstacles = nullptr;
};

enum MotionMode : int {
  MOTION_IDLE = 0,
  MOTION_MANUAL = 1,    // a manual drive command runs
  MOTION_BEHAVIOR = 2,  // a behaviour or text-interface motion runs
};

// Direction bits of a manual drive (also the remote-control drive packet's word).
enum DriveBits : unsigned {
  DRIVE_TURN_RIGHT = 1,
  DRIVE_TURN_LEFT = 2,
  DRIVE_FORWARD = 4,
  DRIVE_BACKWARD = 8,
};

// The application log's lines about the robot's link.
inline constexpr const char* kRobotLinkLostText = "The robot hardware does not answer.";
inline constexpr const char* kRobotLinkBackText = "The robot hardware answers again.";

class CMotionAction final : public BehaviorMotion {
 public:
  static constexpr double kDefaultObjectStopDistance = 60.96;  // [cm], two feet

  CMotionAction(MotionActionOwner& owner, const ManualDriveSettings& motionPage,
                MotionActionParts parts);
  ~CMotionAction() override;

  // True unless a behaviour motion runs.
  bool IsDone() override;
  // Switches the detectors off, forgets the tracks, halts the robot; the result and the
  // started flag stay.
  void Stop() override;

  // Manual driving by the DriveBits in `bits` (0 stops); true when the robot core accepted the
  // command. Refused, sending nothing, while a behaviour motion runs.
  bool Drive(unsigned bits);
  // Starts the record's motion in a vision frame of the given size; the command's status (0
  // when no command was issued).
  int StartBehaviorMotion(const CBehavior& record, int frameWidth, int frameHeight) override;

  // Tracker feeds: a recognised object (GUI thread) and the blobs of a colour target (vision
  // camera thread), used only while a behaviour motion toward that target runs.
  void UpdateObjectTarget(const char* objectName, int x, int frameWidth, double distanceCm) override;
  void UpdateColorTarget(int color, const std::vector<vision::ColorBlob>& blobs, int frameWidth);

  MotionMode Mode() const;
  int TargetColor() const;

  // The completion callback given to the robot core; `context` is the action.
  static void OnRobotCompletion(robot::RobotState* state, robot::CommandSequence sequence,
                                void* context);

 private:
  void Register();
  void StopLocked();
  void SetObstacleAvoidance(bool on);
  void SetCollisionDetection(bool on, int sensitivity);
  // The command of the record's MoveType; 0 when none was issued.
  robot::RobotStatus IssueCommand(const CBehavior& record, int frameWidth, int frameHeight,
                                  const robot::CommandOptions& options);
  void Completed(const robot::RobotState& state, robot::CommandSequence sequence);

  MotionActionOwner& m_owner;
  const ManualDriveSettings& m_motionPage;
  const MotionActionParts m_parts;

  mutable std::recursive_mutex m_lock;  // guards everything below
  int m_targetColor = -1;
  MotionMode m_mode = MOTION_IDLE;
  std::atomic<bool> m_done{true};  // false while a behaviour motion runs
  bool m_bAvoidObstacles = false;
  bool m_bDetectCollisions = false;
  std::string m_behaviorName;
  robot::CommandSequence m_sequence = 0;  // of the command whose notice counts (0: none)
};

}  // namespace orvo::behaviors
