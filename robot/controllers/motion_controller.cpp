/*
 * Gives controllers without a report, parameters or a goal empty defaults, and passes the
 * process-wide lookup and deletion on to the ControllerSet.
 */
#include "robot/controllers/motion_controller.h"

#include "robot/controllers/controller_set.h"

namespace orvo::robot {

void MotionController::Report(const RobotState*, std::string*) {}

const char* MotionController::GetParameterName(int) const { return nullptr; }

int MotionController::SetParameter(const char*, const char*) { return 0; }

void MotionController::SetGoal(double, double) {}

MotionController* MotionController::GetByName(std::string_view name) {
  return ControllerSet::Process().GetByName(name);
}

const char* MotionController::GetNameByIndex(int index) {
  // Both ends are checked before the conversion to size_t, which would turn -1 into a huge index.
  if (index < 0 || index >= static_cast<int>(kControllerNames.size())) return nullptr;
  return kControllerNames[static_cast<std::size_t>(index)];
}

void MotionController::DeleteAll() { ControllerSet::Process().DeleteAll(); }

}  // namespace orvo::robot
