#include "robot/controllers/controller_set.h"

#include <algorithm>

#include "robot/config_file.h"
#include "robot/controllers/rotate2_controller.h"
#include "robot/controllers/vw_controller.h"
#include "robot/controllers/xy2_controller.h"
#include "robot/target_record.h"

namespace orvo::robot {

ControllerSet::ControllerSet(std::string configFile) : m_configFile(std::move(configFile)) {}

ControllerSet::~ControllerSet() = default;

ControllerSet& ControllerSet::Process() {
  static ControllerSet set;
  return set;
}

std::unique_ptr<MotionController> ControllerSet::Make(std::string_view name) {
  const auto found = std::find(kControllerNames.begin(), kControllerNames.end(), name);
  if (found == kControllerNames.end()) return nullptr;
  const char* tableName = *found;
  ConfigFile& config = *ConfigFile::Open(m_configFile);
  switch (static_cast<int>(found - kControllerNames.begin())) {
    case kMoveVw:
      return std::make_unique<VWController>(tableName, config);
    case kGotoXy:
      return std::make_unique<XY2Controller>(tableName, config, *TargetRecord::Instance());
    case kRotate:
      return std::make_unique<Rotate2Controller>(tableName, config);
    default:
      // The object, colour, collision, obstacle and target-re-finding controllers: their
      // classes come with the trackers and detectors they depend on.
      return nullptr;
  }
}

MotionController* ControllerSet::GetByName(std::string_view name) {
  std::lock_guard lock(m_lock);
  const auto cached = m_cache.find(name);
  if (cached != m_cache.end()) return cached->second.get();
  std::unique_ptr<MotionController> made = Make(name);
  if (!made) return nullptr;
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
  if (std::find(kControllerNames.begin(), kControllerNames.end(), name) ==
      kControllerNames.end()) {
    return false;
  }
  std::lock_guard lock(m_lock);
  return m_cache.emplace(name, std::move(controller)).second;
}

}  // namespace orvo::robot
