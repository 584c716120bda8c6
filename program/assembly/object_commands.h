#pragma once
// The main window's object-library commands that cross components: Snapshot (1004), the
// snapshot frame's arrival, and Modify (1001). A snapshot frame becomes a new object through
// the Capture Object dialog (a colour button waiting for a camera colour takes its frame before
// it comes here); a modified object keeps its place in the behaviours that name it. Each command
// saves the index and PreferredDistanceUnits as it changes them. GUI thread only.

#include <functional>

#include "app/dialog/control_host.h"
#include "app/dialog/prompts.h"
#include "app/recognition/live_vision.h"

namespace orvo::behaviors {
class CBehaviorSet;
}

namespace orvo::app {

inline constexpr const char* kNoCameraPresent = "No camera present.";

struct ObjectCommandsEnvironment {
  ControlHost& controls;
  Prompts& prompts;
  CLiveVision& vision;
  behaviors::CBehaviorSet* behaviors = nullptr;  // null: no behaviours (none run, none to rename)
  std::function<int()> preferredUnit;            // PreferredDistanceUnits
  std::function<void()> savePreferredUnit;       // writes it to the settings file
};

class ObjectCommands {
 public:
  // Takes the vision's snapshot frames until destroyed.
  explicit ObjectCommands(ObjectCommandsEnvironment environment);
  ~ObjectCommands();
  ObjectCommands(const ObjectCommands&) = delete;
  ObjectCommands& operator=(const ObjectCommands&) = delete;

  // Snapshot: asks the running vision camera for its next frame unless behaviours run; without
  // a vision camera "No camera present.". True when a frame will come.
  bool OnSnapshot();
  // A snapshot frame: a new object (Capture Object); on OK it is selected, the index and the unit are saved, the object is
  // trained while the vision thread waits in this message, and the object names are refilled.
  void OnSnapshotTaken(const CDib24Bitmap& frame);
  // Modify: the Modify Object dialog on the selected object; when confirmed the object names
  // are refilled, a new name replaces the old one in every behaviour but the one in the editor
  // (which takes it from the lists), and the index and the unit are saved. True when confirmed.
  bool OnModifyObject();
  // Add: the Add Object dialog; when added the unit is saved as well.
  bool OnAddObject();
  // Delete: the selected object is deleted (live vision asks, saves and retrains); its name is
  // then cleared in every behaviour, the one in the editor included, and the editor's object
  // lists show no selection. True when an object was deleted.
  bool OnDeleteObject();

 private:
  void RefillObjectNames();
  // Every behaviour's object names equal to `oldName` (without regard to case) become
  // `newName`; `skipSlot`: a behaviour left alone (-1: none).
  void RenameInBehaviors(const std::string& oldName, const std::string& newName, int skipSlot);
  int PreferredUnit() const;
  void SavePreferredUnit();

  ObjectCommandsEnvironment m_env;
};

}  // namespace orvo::app
