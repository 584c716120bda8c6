#pragma once
// The main window's Behavior Settings command (button 1017): the sheet over the seven behaviour
// pages for the selected behaviour, with the button that applies the shown page to all 96.
// After OK, or once the apply-all button was used, the sheet's page is remembered for the next
// time and the behaviours' colour targets and the selected behaviour's avoidance settings are
// brought up to date. On a PC that controls a robot the Sound and Video pages list the robot's
// voices and compressors, fetched once before the sheet opens; when that fails the sheet does
// not open, so that nothing the robot offers is lost from a record. GUI thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "behaviors/pages/prefs_dlg.h"
#include "behaviors/behavior_set.h"
#include "behaviors/pages/sound_page.h"
#include "behaviors/pages/video_page.h"

namespace orvo::behaviors::pages {

inline constexpr const char* kBehaviorSettingsCaption = "Behavior Settings";

// The voices and compressors of the robot this PC controls.
struct RobotBehaviorNames {
  std::vector<std::string> voices;  // "System default" first
  std::vector<VideoCompressorInfo> compressors;
};

struct BehaviorSettingsEnvironment {
  app::PropertySheetRunner& sheets;
  // Each may be null: nothing to do.
  std::function<void()> rebuildColorTargets;
  std::function<void()> applySelectedAvoidance;
  std::function<void()> redrawTabs;
  // This computer's voices and compressors (null: the text-to-speech voices, the capture
  // library's compressors).
  CBehaviorSoundPrefsPpg::VoiceSource voices;
  CVideoPrefsPpg::CompressorSource compressors;
  // This PC controls a robot now (null: never); then the robot's names, nullopt when they could
  // not be had (the retrieval failed or was cancelled).
  std::function<bool()> controlsRobot;
  std::function<std::optional<RobotBehaviorNames>()> fetchRobotNames;
};

class CBehaviorSettingsCommand {
 public:
  CBehaviorSettingsCommand(CBehaviorSet& behaviors, BehaviorSettingsEnvironment environment);

  void OnBehaviorSettings();
  // The page the sheet opens with (m_lastBehaviorSettingsPage).
  int LastPage() const { return m_lastBehaviorSettingsPage; }

 private:
  CBehaviorSet& m_behaviors;
  BehaviorSettingsEnvironment m_env;
  int m_lastBehaviorSettingsPage = 0;
};

}  // namespace orvo::behaviors::pages
