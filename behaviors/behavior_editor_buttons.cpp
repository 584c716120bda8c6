// The behaviour editor's buttons that ask the user for something: the two colour buttons
// (palette menu or a pick from the camera) and the two browse buttons (a sound file to play, a
// file or program to run); and the selected behaviour's obstacle-avoidance settings.
#include <filesystem>

#include "app/colors/camera_color_pick.h"
#include "app/colors/color_menu.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/main_window_layout.h"
#include "behaviors/avoidance_settings_target.h"
#include "behaviors/behavior_set.h"
#include "behaviors/program_paths.h"
#include "behaviors/run_engine.h"
#include "platform/program_folder.h"

namespace orvo::behaviors {

namespace ids = app::ids;
using app::PromptAnswer;

// --- Colour buttons ------------------------------------------------------------------------

void CBehaviorSet::AttachColorChoice(BehaviorColorChoice choice) {
  m_colorChoice = std::move(choice);
  // A pick from the camera ends after OnColorButton has returned, so its follow-up arrives through
  // this handler. The handler captures this object, which must still exist when it is called.
  if (m_colorChoice.cameraPick != nullptr) {
    m_colorChoice.cameraPick->SetColorChosenHandler([this](app::CColorButton& button) { OnColorPicked(button); });
  }
}

// Returns the chosen colour, or kColorFromCamera when the choice is left to the camera. Without a
// menu the present colour is returned and the button stays as it is.
app::COLORREF CBehaviorSet::PickBehaviorColor(app::CColorButton& button) {
  const auto current = static_cast<app::COLORREF>(m_controls.GetColor(button.Id()));
  if (m_colorChoice.menu == nullptr) return current;
  // The menu opens under the button.
  const app::ControlSpec* spec = app::FindControl(app::MainWindowLayout(), button.Id());
  const app::Rect at = spec != nullptr ? spec->rect : app::Rect{};
  const app::COLORREF color = app::CColorMenu::Track(*m_colorChoice.menu, at.x, at.Bottom(), current);
  if (color == app::kColorFromCamera) {
    // The button keeps its colour for now; the handler set in AttachColorChoice reports the
    // camera's result.
    if (m_colorChoice.cameraPick != nullptr) m_colorChoice.cameraPick->Start(button);
    return color;
  }
  button.SetColor(color);
  return color;
}

void CBehaviorSet::OnColorButton(app::CColorButton& button) {
  if (!m_controls.IsEnabled(button.Id())) return;
  const app::COLORREF color = PickBehaviorColor(button);
  // Neither case is a finished choice of a colour, so the follow-up is skipped here. For the
  // camera it comes later through the handler.
  if (color == app::kColorNone || color == app::kColorFromCamera) return;
  OnColorPicked(button);
}

// Both ways of choosing, menu and camera, meet here. The buttons are told apart by address, and
// any button other than the sight colour's counts as the move colour.
void CBehaviorSet::OnColorPicked(app::CColorButton& button) {
  if (&button == &m_sightColorButton) {
    RebuildColorTargets();
  } else {
    SetMoveTargetToColor();
  }
}

void CBehaviorSet::RebuildColorTargets() {
  // An attached run engine takes precedence over the callback. With neither of them nothing
  // happens.
  if (m_runEngine != nullptr) {
    m_runEngine->UpdateColorTargets(nullptr);
  } else if (m_colorChoice.rebuildColorTargets) {
    m_colorChoice.rebuildColorTargets();
  }
}

// --- Obstacle avoidance --------------------------------------------------------------------

void CBehaviorSet::ApplySelectedBehaviorAvoidance() {
  // A selection of -1 names no slot, so it must be ruled out before Behavior is called.
  if (m_avoidanceTarget == nullptr || m_selectedBehavior < 0) return;
  Behavior(m_selectedBehavior).ApplyAvoidanceSettings(*m_avoidanceTarget);
}

// --- Browse buttons ------------------------------------------------------------------------

std::string CBehaviorSet::FullPath(const std::string& stored) const {
  // An empty name stays empty instead of turning into the program folder itself.
  if (stored.empty()) return stored;
  const std::string native = platform::NativePath(stored);
  // A path starting with '/' is complete. Others are joined to the program folder without a
  // separator, so ProgramFolder must end with one: "/opt/app/" and "sounds/a.wav" give
  // "/opt/app/sounds/a.wav".
  if (native.front() == '/' || m_window == nullptr) return native;
  return m_window->ProgramFolder() + native;
}

void CBehaviorSet::OnBrowseSoundFile() {
  if (!m_controls.IsEnabled(ids::kPlayBrowse)) return;
  const std::string programFolder = m_window != nullptr ? m_window->ProgramFolder() : std::string();
  std::string file = m_controls.GetText(ids::kPlayFileName);
  PromptAnswer result;
  // Each Retry builds a new dialog; any other answer ends the loop, and the edits change on Ok
  // alone.
  do {
    CPlayBrowseDlg dialog(FullPath(file), programFolder + "sounds");
    result = DoModalBrowse(m_prompts, dialog, file);
    if (result == PromptAnswer::Ok) {
      m_controls.SetText(ids::kPlayFileName, GetProgramRelativePath(dialog.GetPathName(), programFolder));
      // A file and a phrase exclude each other, the same rule OnEditChange applies to typed text.
      m_controls.SetText(ids::kPlaySpeakPhrase, "");
    }
  } while (result == PromptAnswer::Retry);
}

void CBehaviorSet::OnBrowseRunFile() {
  if (!m_controls.IsEnabled(ids::kRunBrowse)) return;
  // The folders are looked up on first use and kept for later calls.
  if (!m_runBrowseFolders) m_runBrowseFolders = FindRunBrowseFolders(platform::UserFolderSourcesFromEnvironment());
  std::string program;
  std::string arguments;
  // The arguments are set aside so that they survive the choice of another program.
  SplitCommandLine(m_controls.GetText(ids::kRunFileName), program, arguments);
  // The dialog needs the bare path, so quotes around the program are dropped here and put back
  // below if the new path has a space. With arguments -v, choosing /opt/my app/run gives "/opt/my
  // app/run" -v, quotes included.
  if (!program.empty() && program.front() == '"') program.erase(0, 1);
  if (!program.empty() && program.back() == '"') program.pop_back();
  PromptAnswer result;
  do {
    CRunBrowseDlg dialog(FullPath(program), *m_runBrowseFolders);
    result = DoModalBrowse(m_prompts, dialog, program);
    if (result == PromptAnswer::Ok) {
      std::string text = dialog.GetPathName();
      if (text.find(' ') != std::string::npos) text = "\"" + text + "\"";
      if (!arguments.empty()) text += " " + arguments;
      m_controls.SetText(ids::kRunFileName, text);
    }
  } while (result == PromptAnswer::Retry);
}

}  // namespace orvo::behaviors
