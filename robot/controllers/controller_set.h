#pragma once
// The controllers made by name: a cache from name to controller, filled on first use and kept
// until DeleteAll. The program has one process-wide set (Process, behind
// MotionController::GetByName); tests make their own with their own config.txt.
//
// This build makes move_vw (VWController), goto_xy (XY2Controller) and rotate
// (Rotate2Controller). The object and colour goal controllers (follow_object, goto_object,
// face_object, dock_object, goto_color, face_color) come with the object and colour trackers
// they steer by, and the collision, obstacle and target-re-finding controllers (bump, obstacle,
// target_marker) with the camera detectors; until their classes exist GetByName returns null
// for their names, and commands that need them fail.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "robot/controllers/motion_controller.h"

namespace orvo::robot {

class ConfigFile;

class ControllerSet {
 public:
  // Controllers read their tuning from this file (a name without a folder lies in the
  // program's folder).
  explicit ControllerSet(std::string configFile = "config.txt");
  ~ControllerSet();
  ControllerSet(const ControllerSet&) = delete;
  ControllerSet& operator=(const ControllerSet&) = delete;

  // The set of the program, reading "config.txt".
  static ControllerSet& Process();

  // The cached controller of the name, or a new one of the name's class (the cache mutex
  // serialises making it); null for a name that makes none, which caches nothing.
  MotionController* GetByName(std::string_view name);
  // Destroys every controller; pointers handed out before are invalid afterwards.
  void DeleteAll();
  // Places a controller made elsewhere under its name, which must be one of kControllerNames
  // not yet cached. Tests use it to stand in for the controllers this build does not make.
  bool Install(std::unique_ptr<MotionController> controller);

 private:
  std::unique_ptr<MotionController> Make(std::string_view name);

  const std::string m_configFile;
  std::mutex m_lock;
  std::map<std::string, std::unique_ptr<MotionController>, std::less<>> m_cache;
};

}  // namespace orvo::robot
