#pragma once
// A program folder with the main window's logic and the nine real settings pages, for tests of
// the Settings command and of the pages' persistence: the camera list, voices and the other
// components are stand-ins; the sheet is scripted; orvo.ini is read back by Python's
// configparser.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window/tests/fake_parts.h"
#include "program/settings/settings_command.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "behaviors/pages/tests/scripted_sheet.h"
#include "platform/plain_loop_dispatcher.h"

namespace orvo::app::testing {

using SheetScript = behaviors::pages::testing::ScriptedSheet::Script;
using behaviors::pages::testing::ScriptedSheet;

// The page indices of the sheet.
enum SheetPage { kSight, kCamera, kSound, kRemote, kEmail, kMotion, kAvoidance, kLog, kAbout };

// The remote-control link of the Settings command, played by the test.
class ScriptedLink final : public SettingsRemoteLink {
 public:
  explicit ScriptedLink(PartJournal& journal) : m_journal(journal) {}
  bool IsEstablishedClient() const override { return establishedClient; }
  bool RetrieveSettings(std::vector<std::string>& cameraNames, std::vector<std::string>& voiceNames) override;
  bool ControllerAdjustingSettings() const override { return controllerAdjusting; }
  void SendSettingsCancel() override { m_journal.push_back("link.RP_SETTINGS_CANCEL"); }
  void SendRestartCameras() override { m_journal.push_back("link.RP_RESTART_CAMERAS"); }
  void SendRestartSound() override { m_journal.push_back("link.RP_RESTART_SOUND"); }
  void Disconnect(const std::optional<std::string>& hostName) override {
    m_journal.push_back("link.Disconnect" + (hostName ? " " + *hostName : std::string()));
  }
  bool LibraryHoldsOwnIndex() const override { return libraryHoldsOwnIndex; }

  bool establishedClient = false;
  bool controllerAdjusting = false;
  bool retrieveOk = true;
  bool libraryHoldsOwnIndex = false;
  std::vector<std::string> robotCameras{"Robot Cam"};
  std::vector<std::string> robotVoices{"System default", "robot voice"};

 private:
  PartJournal& m_journal;
};

// One run of the program in a folder: the main window's logic with the real pages.
class SettingsProgram {
 public:
  explicit SettingsProgram(const std::string& folder, std::vector<CaptureDeviceName> cameras = DefaultCameras());
  ~SettingsProgram();

  static std::vector<CaptureDeviceName> DefaultCameras();

  // Runs the Settings command with the script as the user.
  void RunSettings(SheetScript script);

  PartJournal journal;
  FakeVision vision{journal};
  FakeControlThread controlThread{journal};
  FakeSound sound{journal};
  FakeRemoteControl remote{journal};
  ScriptedLink link{journal};
  RecordingControlHost host;
  ScriptedPrompts prompts;
  platform::PlainLoopDispatcher dispatcher;
  CameraDeviceMap* deviceMap = nullptr;

  CRecognitionPrefsPpg sightPage;
  std::unique_ptr<CCameraPrefsPpg> cameraPage;
  CSoundPrefsPpg soundPage;
  CRemoteControlPrefsPpg remotePage;
  std::unique_ptr<CEmailPrefsPpg> emailPage;
  CMotionPrefsPpg motionPage;
  CAvoidancePrefsPpg avoidancePage;
  CLogPrefsPpg logPage;
  CAboutPpg aboutPage;
  std::unique_ptr<CMainDlg> mainDlg;
  SheetScript script;
  ScriptedSheet sheet{[this](ScriptedSheet& shown) { return script ? script(shown) : kSheetCancel; }};
  std::unique_ptr<CSettingsCommand> command;
};

// The [orvo] section of a settings file as Python's configparser reads it (keys lowercased).
std::map<std::string, std::string> ReadSettingsWithPython(const std::string& path,
                                                          const std::string& section = "orvo");

// A page shown on its own, as a sheet would show it.
struct ShownPage {
  explicit ShownPage(CPropertyPage& shown) : page(shown), controls(shown.Table()) {
    page.Attach(controls, prompts);
    page.OnInitDialog();
  }
  ~ShownPage() { page.Detach(); }
  // The user types into an edit.
  void Type(int id, const std::string& text) {
    controls.SetText(id, text);
    page.OnEditChange(id);
  }
  bool Ok() {
    if (!page.OnKillActive()) return false;
    page.OnOK();
    return true;
  }
  CPropertyPage& page;
  RecordingControlHost controls;
  ScriptedPrompts prompts;
};

}  // namespace orvo::app::testing
