#pragma once
// The texts of the robot status codes: a plain one and one that names the behaviour the status
// belongs to ("%s" stands for the behaviour's name). Shown, logged and relayed to a controlling
// PC, so they are kept word for word.

#include <string>
#include <string_view>

#include "robot/robot_state.h"

namespace orvo::robot {

// "Robot is idle." ... ; null for a code outside 0 to 18.
const char* RobotStatusText(int status);
// "Robot is idle in behavior %s." ... ; null for a code outside 0 to 18.
const char* RobotStatusBehaviorFormat(int status);
// The per-behaviour text with the name put in; empty for a code outside 0 to 18.
std::string RobotStatusBehaviorText(int status, std::string_view behaviorName);

}  // namespace orvo::robot
