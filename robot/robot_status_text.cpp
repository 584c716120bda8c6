/*
 * Turns a numeric status into text by indexing a constant table whose rows follow the order of the
 * RobotStatus values. Find does the range check for all the lookups and answers null for an
 * unknown code, which the two pointer lookups pass on unchanged. Their results point into string
 * literals, so they stay valid for the whole program and must not be freed.
 * RobotStatusBehaviorText starts from the behaviour form and returns its own string with the name
 * filled in.
 */
#include "robot/robot_status_text.h"

#include <array>

namespace orvo::robot {
namespace {

struct StatusTexts {
  const char* plain;
  const char* behavior;
};

// Row i belongs to code i, and nothing but the order ties them together: a row out of place shifts
// the texts of the codes after it. The size is the last code plus one, 18 + 1 = 19. Too many rows
// fail to compile, but a missing one leaves null pointers at the end.
constexpr std::array<StatusTexts, RS_LAPTOP_CHARGING + 1> kTexts{{
    {"Robot is idle.", "Robot is idle in behavior %s."},
    {"Robot is executing command.", "Robot is executing command in behavior %s."},
    {"Robot lost target.", "Robot lost target in behavior %s."},
    {"Robot's previous command has been preempted.",
     "Robot's previous command has been preempted in behavior %s."},
    {"Robot is retrying after hardware command failure.",
     "Robot is retrying after hardware command failure in behavior %s."},
    {"Robot is avoiding obstacle.", "Robot is avoiding obstacle in behavior %s."},
    {"Robot is reacquiring target after avoiding obstacle.",
     "Robot is reacquiring target after avoiding obstacle in behavior %s."},
    {"Robot is reacting to a collision.", "Robot is reacting to a collision in behavior %s."},
    {"Success", "Success"},
    {"Failed to complete the behavior.", "Failed to complete the behavior %s."},
    {"Failed to complete the behavior because an obstacle is in the way.",
     "Failed to complete the behavior %s because an obstacle is in the way."},
    {"Failed to reacquire the target when avoiding obstacle.",
     "Failed to reacquire the target when avoiding obstacle in behavior %s."},
    {"Failed to complete the behavior because the robot has collided with an obstacle.",
     "Failed to complete the behavior %s because the robot has collided with an obstacle"},
    {"Cannot complete the behavior due to invalid parameters.",
     "Cannot complete the behavior %s due to invalid parameters."},
    {"Cannot connect to the robot hardware.",
     "Cannot connect to the robot hardware in behavior %s."},
    {"Cannot move because the robot battery charger is plugged in.",
     "Cannot move in behavior %s because the robot battery charger is plugged in."},
    {"Cannot move because laptop power is at 10 percent or below.",
     "Cannot move in behavior %s because laptop power is at 10 percent or below."},
    {"Cannot move because the robot battery power is too low.",
     "Cannot move in behavior %s because the robot battery power is too low."},
    {"The controlling laptop is charging, so the robot cannot move.",
     "The controlling laptop is charging, so the robot cannot move in behavior %s."},
}};

const StatusTexts* Find(int status) {
  // A negative code would pass the upper test, and the cast below would make it a huge index.
  if (status < 0 || status >= static_cast<int>(kTexts.size())) return nullptr;
  return &kTexts[static_cast<std::size_t>(status)];
}

}  // namespace

const char* RobotStatusText(int status) {
  const StatusTexts* texts = Find(status);
  return texts != nullptr ? texts->plain : nullptr;
}

const char* RobotStatusBehaviorFormat(int status) {
  const StatusTexts* texts = Find(status);
  return texts != nullptr ? texts->behavior : nullptr;
}

std::string RobotStatusBehaviorText(int status, std::string_view behaviorName) {
  const char* format = RobotStatusBehaviorFormat(status);
  if (format == nullptr) return {};
  // Put the name in literally: a '%' in a behaviour's name must not act as a format.
  std::string text = format;
  // Each format holds at most one "%s", and the success text holds none, so code 8 gives "Success"
  // whatever the name. The inserted name is not searched again.
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, behaviorName);
  return text;
}

}  // namespace orvo::robot
