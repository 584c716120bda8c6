/*
 * Edits the selected behaviour's record in a modal sheet and then has the main window refresh what
 * depends on it. The pages live on the stack for one run, while the sheet works on the records
 * themselves. The environment's callbacks supply the robot's lists beforehand and follow up the
 * changes afterwards; only the last page number is kept between runs.
 */
#include "behaviors/pages/behavior_settings_command.h"

#include "behaviors/pages/avoidance_page.h"
#include "behaviors/pages/motion_page.h"
#include "behaviors/pages/photo_page.h"
#include "behaviors/pages/recognition_page.h"
#include "behaviors/pages/run_page.h"

namespace orvo::behaviors::pages {

CBehaviorSettingsCommand::CBehaviorSettingsCommand(CBehaviorSet& behaviors, BehaviorSettingsEnvironment environment)
    : m_behaviors(behaviors), m_env(std::move(environment)) {}

void CBehaviorSettingsCommand::OnBehaviorSettings() {
  const int selected = m_behaviors.SelectedBehavior();
  if (selected < 0) return;

  CBehaviorSoundPrefsPpg sound(m_env.voices);
  CVideoPrefsPpg video(m_env.compressors);
  if (m_env.controlsRobot && m_env.controlsRobot()) {
    // A null fetchRobotNames counts as a failed fetch, so the sheet stays closed then too.
    const std::optional<RobotBehaviorNames> robot = m_env.fetchRobotNames ? m_env.fetchRobotNames() : std::nullopt;
    if (!robot) return;
    video.SetRemote(true);
    for (const VideoCompressorInfo& c : robot->compressors) {
      video.AddCompressor(c.name, c.capabilities, c.defaultKeyFrameRate, c.defaultPFramesPerKey, c.defaultQuality);
    }
    sound.SetRemote(true);
    sound.VoiceNames() = robot->voices;
  }

  // The pages edit other fields of the record than the editor on the main window does, so
  // neither overwrites the other's values.
  app::CPrefsDlg sheet(kBehaviorSettingsCaption, m_lastBehaviorSettingsPage);
  sheet.SetBehaviors(&m_behaviors.Behavior(0), selected);
  CBehaviorRecognitionPrefsPpg recognition;
  CPhotoPrefsPpg photo;
  CBehaviorMotionPrefsPpg motion;
  CBehaviorAvoidancePrefsPpg avoidance;
  CBehaviorRunPrefsPpg run;
  // This order numbers the pages, and m_lastBehaviorSettingsPage relies on it from one run to the
  // next.
  for (app::CBehaviorPropertyPage* page : std::initializer_list<app::CBehaviorPropertyPage*>{
           &recognition, &sound, &photo, &video, &motion, &avoidance, &run}) {
    sheet.AddBehaviorPage(page);
  }

  const bool ok = sheet.DoModal(m_env.sheets) == app::kSheetOk;
  // Apply-all has already written to the records, so a Cancel after it must still run the
  // refreshes below.
  if (!ok && !sheet.AppliedToAll()) return;
  m_lastBehaviorSettingsPage = sheet.ActivePage();
  if (m_env.rebuildColorTargets) m_env.rebuildColorTargets();
  if (m_env.applySelectedAvoidance) m_env.applySelectedAvoidance();
  if (sheet.AppliedToAll() && m_env.redrawTabs) m_env.redrawTabs();
}

}  // namespace orvo::behaviors::pages
