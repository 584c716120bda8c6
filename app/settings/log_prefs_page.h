#pragma once
// The Log page of the settings sheet (this PC's settings): logging on or off, the log list on
// the main window, and the log file opened in the desktop's viewer ("xdg-open", started without
// a shell and not waited for) or erased. The switches take effect when the sheet closes with OK.

#include <functional>
#include <string>
#include <vector>

#include "app/dialog/property_page.h"
#include "app/main_window/main_window_parts.h"

namespace orvo::app {

// "Error launching xdg-open to view log file: <why>.": the viewer could not be started (the
// start's error number), or it ended with an exit status other than 0 (-1: stopped by a signal).
std::string ViewLogStartFailedText(int error);
std::string ViewLogEndedText(int exitStatus);
inline constexpr const char* kEraseLogQuestion = "Are you sure you want to erase the log file?";

class CLogPrefsPpg final : public LogSettings, public CPropertyPage {
 public:
  static constexpr int kTemplate = 330;
  static constexpr int kEnableLogging = 1195;
  static constexpr int kShowLogWindow = 1248;
  static constexpr int kViewLog = 1249;
  static constexpr int kClearLog = 1250;

  // Starts the viewer with its arguments: 0, or the start's error number. A viewer that fails
  // later calls `failed` with its exit status, -1 when a signal stopped it (any thread).
  using Launch =
      std::function<int(const std::vector<std::string>& arguments, std::function<void(int exitStatus)> failed)>;
  // Shows the failure message later, on the GUI thread (any thread may call it).
  using ReportLater = std::function<void(const std::string& text)>;

  CLogPrefsPpg() : CPropertyPage(kTemplate, "Log") {}
  // `logFile`: the log file's path; `launch` and `reportLater` as above; `erase` erases the file.
  void SetActions(std::string logFile, Launch launch, ReportLater reportLater, std::function<bool()> erase);

  void RegisterSettings(CSettingsRegistry& registry) override;
  bool EnableLogging() const override { return m_enableLogging != 0; }
  bool ShowLogWindow() const override { return m_showLogWindow != 0; }

  DialogTable Table() const override;
  Rect PageSize() const override;
  void OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void ViewLog();
  void ClearLog();

  int m_enableLogging = 1;
  int m_showLogWindow = 1;
  int m_workEnable = 1;
  int m_workShow = 1;
  std::string m_logFile;
  Launch m_launch;
  ReportLater m_reportLater;
  std::function<bool()> m_erase;
};

// The About page: the program's icon, title, version and build time.
class CAboutPpg final : public SettingsPage, public CPropertyPage {
 public:
  static constexpr int kTemplate = 173;
  static constexpr int kBuildText = 1152;
  static constexpr int kIcon = 3001;  // the program's icon (a static picture)

  CAboutPpg() : CPropertyPage(kTemplate, "About") {}
  void RegisterSettings(CSettingsRegistry& /*registry*/) override {}
  DialogTable Table() const override;
  Rect PageSize() const override;
  void OnInitDialog() override;

  // "Orvodesk   v 1.0.2.78   <date>   <time>" with the build's date and time.
  static std::string BuildText(const char* date = __DATE__, const char* time = __TIME__);
};

}  // namespace orvo::app
