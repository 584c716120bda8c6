#pragma once
// The numbers that a behaviour record's fields hold: sight types, times of day, move types and
// directions, record types, avoidance methods, and the masks of conditions and actions that
// validation works with. Every field uses -1 for "none chosen".

namespace orvo::behaviors {

// The main window's set: 96 behaviours, eight to a tab page.
inline constexpr int MAX_BEHAVIORS = 96;
inline constexpr int BEHAVIORS_PER_TAB = 8;

enum SightType : int { SIGHT_COLOR = 0, SIGHT_OBJECT = 1, SIGHT_MOTION = 2 };
enum TimeModifier : int { TIME_AM = 0, TIME_PM = 1 };
enum MoveType : int {
  MOVE_ROTATE_TOWARD = 0,
  MOVE_DRIVE_TOWARD = 1,
  MOVE_FIXED = 2,
  MOVE_GOTO_XY = 3,  // never offered by an editor
};
enum MoveDirection : int {
  DIRECTION_FORWARD = 0,
  DIRECTION_BACKWARD = 1,
  DIRECTION_RIGHT = 2,
  DIRECTION_LEFT = 3,
};
enum RecordType : int { RECORD_PHOTO = 0, RECORD_VIDEO = 1 };
enum AvoidanceMethod : int { AVOID_METHOD_INTENSITY = 0, AVOID_METHOD_COLOR = 1 };

enum BehaviorConditionMask : int {
  CONDITION_SIGHT = 1,
  CONDITION_SOUND = 2,
  CONDITION_TIME = 4,
  CONDITION_RECEIVE = 8,
  CONDITION_SEQUENCE = 16,
};
enum BehaviorActionMask : int {
  ACTION_MOVE = 1,
  ACTION_PLAY = 2,
  ACTION_RUN = 4,
  ACTION_SEND = 8,
  ACTION_RECORD = 16,
};
// A mask argument that asks for all five conditions or actions.
inline constexpr int kAllItems = -1;

}  // namespace orvo::behaviors
