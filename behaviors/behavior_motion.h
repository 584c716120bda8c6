#pragma once
// The motion action as the run engine uses it: starts a behaviour's motion in a vision frame of
// a given size and feeds the object tracker with the objects the vision thread recognised.
// CMotionAction is the one implementation; tests of the run engine script their own.

#include "behaviors/action.h"

namespace orvo::behaviors {

class CBehavior;

class BehaviorMotion : public CAction {
 public:
  // The robot command's status (8 accepted; 0 when no command was issued).
  virtual int StartBehaviorMotion(const CBehavior& record, int frameWidth, int frameHeight) = 0;
  // A recognised object at column `x` of a frame `frameWidth` wide, `distanceCm` away (0: no
  // estimate). GUI thread.
  virtual void UpdateObjectTarget(const char* objectName, int x, int frameWidth, double distanceCm) = 0;
};

}  // namespace orvo::behaviors
