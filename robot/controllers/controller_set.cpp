/*
 * Builds motion controllers from their names and keeps one per name for reuse. GetByName searches
 * the map and, on a miss, calls Make, which turns the name's position in kControllerNames into a
 * class and hands it the tuning file, trackers, target record or clock it needs. The map owns the
 * controllers while callers hold plain pointers, so clearing or replacing an entry must wait until
 * nobody uses the old one. One mutex guards the map in every method that touches it.
 */
#include "robot/controllers/controller_set.h"

#include <algorithm>

#include "robot/color_tracker.h"
#include "robot/config_file.h"
#include "robot/controllers/dock_object_controller.h"
#include "robot/controllers/face_controller.h"
#include "robot/controllers/goto_color_controller.h"
#include "robot/controllers/object_goal_controller.h"
#include "robot/controllers/reaction_controllers.h"
#include "robot/controllers/rotate2_controller.h"
#include "robot/controllers/vw_controller.h"
#include "robot/controllers/xy2_controller.h"
#include "robot/object_tracker.h"
#include "robot/target_record.h"

namespace orvo::robot {

ControllerSet::ControllerSet(std::string configFile, ControllerSources sources)
    : m_configFile(std::move(configFile)), m_sources(sources) {
  // Each source is defaulted on its own, so a caller may supply just a clock; the accessors
  // dereference these pointers without a null check.
  if (m_sources.objects == nullptr) m_sources.objects = ObjectTracker::Instance();
  if (m_sources.colors == nullptr) m_sources.colors = ColorTracker::Instance();
  if (m_sources.targets == nullptr) m_sources.targets = TargetRecord::Instance();
  if (m_sources.clock == nullptr) m_sources.clock = &platform::SystemMonotonicClock();
}

ControllerSet::~ControllerSet() = default;

ControllerSet& ControllerSet::Process() {
  // Constructed on the first call; the language makes that initialisation happen once even when
  // several threads arrive together.
  static ControllerSet set;
  return set;
}

std::unique_ptr<MotionController> ControllerSet::Make(std::string_view name) {
  const auto found = std::find(kControllerNames.begin(), kControllerNames.end(), name);
  if (found == kControllerNames.end()) return nullptr;
  // The table's own string is passed on because a string_view need not end in a null character.
  const char* tableName = *found;
  ConfigFile& config = *ConfigFile::Open(m_configFile);
  // The position is matched against the index constants, so their values must follow the order of
  // kControllerNames.
  switch (static_cast<int>(found - kControllerNames.begin())) {
    case kFollowObject:
    case kGotoObject:
      // One class serves both names; the last argument is true for goto_object and false for
      // follow_object.
      return std::make_unique<SimpleController>(tableName, config, Objects(),
                                                found - kControllerNames.begin() == kGotoObject);
    case kFaceObject:
      return std::make_unique<FaceObjectController>(tableName, config, Objects());
    case kDockObject:
      return std::make_unique<DockObjectController>(tableName, config, Objects());
    case kMoveVw:
      return std::make_unique<VWController>(tableName, config);
    case kGotoXy:
      return std::make_unique<XY2Controller>(tableName, config, Targets());
    case kRotate:
      return std::make_unique<Rotate2Controller>(tableName, config);
    case kGotoColor:
      return std::make_unique<GotoColor>(tableName, Colors(), Clock());
    case kFaceColor:
      return std::make_unique<FaceColorController>(tableName, config, Colors());
    case kTargetMarker:
      return std::make_unique<TargetMarking>(tableName, Targets(), Clock());
    case kObstacle:
      return std::make_unique<ObstacleController>(tableName);
    case kBump:
      return std::make_unique<BumpController>(tableName, Clock());
    default:
      return nullptr;
  }
}

MotionController* ControllerSet::GetByName(std::string_view name) {
  // Held while the controller is made, so two threads asking for the same new name get the same
  // object. The mutex is not recursive: a controller's constructor must not call back into this
  // set's GetByName.
  std::lock_guard lock(m_lock);
  const auto cached = m_cache.find(name);
  if (cached != m_cache.end()) return cached->second.get();
  std::unique_ptr<MotionController> made = Make(name);
  if (!made) return nullptr;
  // Taken before the move below, which leaves `made` empty.
  MotionController* controller = made.get();
  m_cache.emplace(std::string(name), std::move(made));
  return controller;
}

void ControllerSet::DeleteAll() {
  std::lock_guard lock(m_lock);
  m_cache.clear();
}

bool ControllerSet::Install(std::unique_ptr<MotionController> controller) {
  if (!controller) return false;
  const std::string& name = controller->Name();
  // A refused controller is destroyed with the parameter, since the caller has already given up
  // ownership; the cache stays as it was.
  if (std::find(kControllerNames.begin(), kControllerNames.end(), name) ==
      kControllerNames.end()) {
    return false;
  }
  std::lock_guard lock(m_lock);
  // Moving the pointer leaves the controller itself in place, so `name` can still serve as the
  // key.
  m_cache.insert_or_assign(name, std::move(controller));
  return true;
}

}  // namespace orvo::robot
