#pragma once
// The controllers made by name: a cache from name to controller, filled on first use and kept
// until DeleteAll. The program has one process-wide set (Process, behind
// MotionController::GetByName); tests make their own with their own config.txt.
//
// Every name of kControllerNames makes its controller: follow_object and goto_object
// (SimpleController), face_object and face_color (FaceObjectController, FaceColorController),
// dock_object (DockObjectController), move_vw (VWController), goto_xy (XY2Controller), rotate
// (Rotate2Controller), goto_color (GotoColor), target_marker (TargetMarking), obstacle
// (ObstacleController) and bump (BumpController). The goal controllers steer by the set's
// object and colour trackers and target record, which the robot core also uses.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "robot/controllers/motion_controller.h"

namespace orvo::robot {

class ConfigFile;
class ObjectTracker;
class ColorTracker;
class TargetRecord;

// What the controllers steer by; null: the process-wide instance (the system clock).
struct ControllerSources {
  ObjectTracker* objects = nullptr;
  ColorTracker* colors = nullptr;
  TargetRecord* targets = nullptr;
  const platform::MonotonicClock* clock = nullptr;
};

class ControllerSet {
 public:
  // Controllers read their tuning from this file (a name without a folder lies in the
  // program's folder).
  explicit ControllerSet(std::string configFile = "config.txt", ControllerSources sources = {});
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
  ObjectTracker& Objects() const { return *m_sources.objects; }
  ColorTracker& Colors() const { return *m_sources.colors; }
  TargetRecord& Targets() const { return *m_sources.targets; }
  const platform::MonotonicClock& Clock() const { return *m_sources.clock; }

  // Places a controller made elsewhere under its name, which must be one of kControllerNames;
  // it replaces the cached one (whose pointers become invalid). Tests use it to stand in for a
  // controller.
  bool Install(std::unique_ptr<MotionController> controller);

 private:
  std::unique_ptr<MotionController> Make(std::string_view name);

  const std::string m_configFile;
  ControllerSources m_sources;
  std::mutex m_lock;
  std::map<std::string, std::unique_ptr<MotionController>, std::less<>> m_cache;
};

}  // namespace orvo::robot
