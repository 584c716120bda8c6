/*
 * Builds a main window around fake parts and real settings pages, then lets a test script play the
 * user in the Settings command. The fakes, the link and the command's callbacks write to one
 * shared journal, so a test can check the order of calls across them. Construction opens the main
 * dialog before the command is made, and destruction runs the other way. Saved settings are read
 * back through Python, independently of the program's own ini code.
 */
#include "program/settings/tests/settings_test_support.h"

#include <gtest/gtest.h>

#include "app/app_log.h"
#include "app/main_window/main_window_layout.h"
#include "platform/command_output.h"
#include "vision/obstacle_detector.h"

namespace orvo::app::testing {

// The call is journaled before the outcome is decided, so a refused attempt shows up too. On
// refusal both output lists stay as the caller passed them.
bool ScriptedLink::RetrieveSettings(std::vector<std::string>& cameraNames, std::vector<std::string>& voiceNames) {
  m_journal.push_back("link.RetrieveSettings");
  if (!retrieveOk) return false;
  cameraNames = robotCameras;
  voiceNames = robotVoices;
  return true;
}

std::vector<CaptureDeviceName> SettingsProgram::DefaultCameras() {
  return {{"USB Camera", "/dev/video0"}, {"Synthetic camera", "synthetic:"}};
}

SettingsProgram::SettingsProgram(const std::string& folder, std::vector<CaptureDeviceName> cameras)
    : host(MainWindowLayout()),
      cameraPage(std::make_unique<CCameraPrefsPpg>(nullptr, [cameras] { return cameras; })),
      soundPage([](std::vector<std::string>& names) { names = {"System default", "alpha", "beta"}; }),
      emailPage(std::make_unique<CEmailPrefsPpg>(folder + "/orvomail.key")),
      avoidancePage(vision::ObstacleDetector::Instance()) {
  MainWindowParts parts;
  parts.pages = SettingsPages{&sightPage,   cameraPage.get(), &soundPage,       &remotePage, emailPage.get(),
                              &motionPage,  &avoidancePage,   &logPage,         &aboutPage};
  parts.vision = &vision;
  parts.controlThread = &controlThread;
  parts.sound = &sound;
  parts.remoteControl = &remote;
  mainDlg = std::make_unique<CMainDlg>(MainDlgEnvironment{host, host, prompts, dispatcher, folder, false}, parts, "");
  // The map belongs to the main dialog, so this has to wait until the dialog exists.
  cameraPage->SetDeviceMap(&mainDlg->CameraDevices());
  avoidancePage.SetEnvironment({folder + "/", vision::ObstacleDetector::Instance(), nullptr, nullptr, nullptr});
  EXPECT_TRUE(mainDlg->OnInitDialog());
  mainDlg->OnPaint();
  command = std::make_unique<CSettingsCommand>(
      SettingsSheetPages{sightPage, *cameraPage, soundPage, remotePage, *emailPage, motionPage, avoidancePage, logPage,
                         aboutPage},
      SettingsCommandEnvironment{.sheets = sheet,
                                 .mainWindow = *mainDlg,
                                 .prompts = prompts,
                                 .controls = host,
                                 .link = &link,
                                 .remoteControl = &remote,
                                 .sound = sound,
                                 .vision = vision,
                                 .restoreOwnLibrary = [this] { journal.push_back("restoreOwnLibrary"); },
                                 .updateActionControls = [this] { journal.push_back("updateActionControls"); }});
  // Drops whatever start-up recorded, so a test sees only the calls it causes itself.
  journal.clear();
}

SettingsProgram::~SettingsProgram() {
  // The command refers to the main dialog and must go first.
  command.reset();
  mainDlg->OnDestroy();
  mainDlg.reset();
  // The settings file and the log are process-wide, so they are reset here to keep the next
  // instance from inheriting this folder.
  CSetting::SetIniFile("", "");
  LogSetEnabled(false);
  LogSetFile("");
}

void SettingsProgram::RunSettings(SheetScript userScript) {
  // The script stays set after the run; with an empty one the sheet answers kSheetCancel.
  script = std::move(userScript);
  command->OnSettings();
}

std::map<std::string, std::string> ReadSettingsWithPython(const std::string& path, const std::string& section) {
  // Interpolation is off so percent signs come through literally, and with strict off a repeated
  // key takes its last value instead of raising an error.
  const std::string program =
      "import configparser, sys\n"
      "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
      "c.optionxform = str.lower\n"
      "c.read(sys.argv[1])\n"
      "for k, v in c[sys.argv[2]].items(): print(k + '\\t' + v)\n";
  std::string output;
  EXPECT_TRUE(platform::ReadCommandOutput({"python3", "-c", program, path, section}, output)) << path;
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    const std::string line = output.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    // Splits at the first tab, so a value may contain tabs itself: "volume\t50" gives key "volume"
    // and value "50". Lines without a tab are skipped.
    if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
    // An unterminated last line ends here; npos + 1 would wrap to 0 and restart the scan forever.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return values;
}

}  // namespace orvo::app::testing
