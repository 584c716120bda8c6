/*
 * Edits the two logging switches, has the log file shown or erased through callbacks, and puts
 * version and build time on a second page. Opening the sheet copies the switches, DoDataExchange
 * moves the copies to and from the controls, and OnOK writes them back. A viewer that fails to
 * start is reported at once through the prompter; one that ends badly later goes through the
 * report callback. SetActions has to come before the buttons can do their work.
 */
#include "app/settings/log_prefs_page.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/dialog/page_table.h"

namespace orvo::app {

namespace {

constexpr const char* kViewerName = "xdg-open";

// Adds the closing full stop, so the reasons passed in come without one.
std::string ViewLogFailed(const std::string& why) { return "Error launching xdg-open to view log file: " + why + "."; }

constexpr Rect kSettingsPageSize{0, 0, 480, 330};

const std::vector<ControlSpec>& LogLayout() {
  // Static, so that the reference returned stays valid after the call.
  static const std::vector<ControlSpec> table = {
      Row(CLogPrefsPpg::kEnableLogging, ControlKind::CheckBox, "Enable logging", Rect{16, 16, 300, 20}),
      Row(CLogPrefsPpg::kShowLogWindow, ControlKind::CheckBox, "Show log window on main screen",
          Rect{34, 40, 300, 20}),
      Row(CLogPrefsPpg::kViewLog, ControlKind::PushButton, "View Log...", Rect{16, 76, 110, 26}),
      Row(CLogPrefsPpg::kClearLog, ControlKind::PushButton, "Clear Log...", Rect{136, 76, 110, 26}),
  };
  return table;
}

const std::vector<ControlSpec>& AboutLayout() {
  static const std::vector<ControlSpec> table = {
      Row(CAboutPpg::kIcon, ControlKind::Icon, {}, Rect{16, 16, 32, 32}),
      Row(CAboutPpg::kBuildText, ControlKind::Label, {}, Rect{60, 22, 404, 20}),
  };
  return table;
}

}  // namespace

void CLogPrefsPpg::SetActions(std::string logFile, Launch launch, ReportLater reportLater, std::function<bool()> erase) {
  m_logFile = std::move(logFile);
  m_launch = std::move(launch);
  m_reportLater = std::move(reportLater);
  m_erase = std::move(erase);
}

void CLogPrefsPpg::RegisterSettings(CSettingsRegistry& registry) {
  registry.RegisterInt(&m_enableLogging, "EnableLogging", 1);
  registry.RegisterInt(&m_showLogWindow, "ShowLogWindow", 1);
}

DialogTable CLogPrefsPpg::Table() const { return LogLayout(); }
Rect CLogPrefsPpg::PageSize() const { return kSettingsPageSize; }

// The copies are taken anew at each opening, so edits dropped by an earlier Cancel do not come
// back.
void CLogPrefsPpg::OnInitDialog() {
  m_workEnable = m_enableLogging;
  m_workShow = m_showLogWindow;
  CPropertyPage::OnInitDialog();
  Controls().Enable(kShowLogWindow, Controls().GetCheck(kEnableLogging));
}

void CLogPrefsPpg::DoDataExchange(CDataExchange& dx) {
  dx.Check(kEnableLogging, m_workEnable);
  dx.Check(kShowLogWindow, m_workShow);
}

void CLogPrefsPpg::OnCommand(int id) {
  switch (id) {
    // Asks the box itself, since a click does not change m_workEnable here.
    case kEnableLogging: Controls().Enable(kShowLogWindow, Controls().GetCheck(kEnableLogging)); return;
    case kViewLog: ViewLog(); return;
    case kClearLog: ClearLog(); return;
    default: return;
  }
}

std::string ViewLogStartFailedText(int error) {
  if (error == ENOENT) return ViewLogFailed("xdg-open was not found (it comes with the package xdg-utils)");
  return ViewLogFailed(std::string("xdg-open could not be started (") + std::strerror(error) + ")");
}

// For example, status 3 gives "xdg-open ended with status 3 (no program to show text files was
// found)", while status 7 gives the number alone.
std::string ViewLogEndedText(int exitStatus) {
  // xdg-open's exit statuses.
  static const char* const kMeaning[] = {nullptr, "its command line was refused", "the log file does not exist",
                                         "no program to show text files was found",
                                         "the program that shows text files failed"};
  if (exitStatus < 0) return ViewLogFailed("xdg-open was stopped by a signal");
  std::string why = "xdg-open ended with status " + std::to_string(exitStatus);
  // Entry 0 is null and must never be appended. The upper bound is the table's length, so a new
  // meaning needs both changed.
  if (exitStatus > 0 && exitStatus < 5) why += std::string(" (") + kMeaning[exitStatus] + ")";
  return ViewLogFailed(why);
}

void CLogPrefsPpg::ViewLog() {
  // The callback holds its own copy instead of `this`: the viewer can end long after this call, on
  // another thread, when the page may be gone.
  ReportLater report = m_reportLater;
  // With no launcher set, the result counts as ENOENT and the user gets the "not found" message
  // rather than silence.
  const int error = m_launch ? m_launch({kViewerName, m_logFile},
                                        [report](int exitStatus) {
                                          if (report) report(ViewLogEndedText(exitStatus));
                                        })
                             : ENOENT;
  if (error != 0) Prompter().Notify(ViewLogStartFailedText(error));
}

void CLogPrefsPpg::ClearLog() {
  MessageBoxRequest question{kEraseLogQuestion, PromptIcon::None, PromptButtons::YesNo, 1, {}};
  // The eraser is tested last, so the question appears even when none is set, and a Yes then does
  // nothing.
  if (Prompter().MessageBox(question) == PromptAnswer::Yes && m_erase) m_erase();
}

// Until this runs, EnableLogging and ShowLogWindow go on returning the old values.
void CLogPrefsPpg::OnOK() {
  m_enableLogging = m_workEnable;
  m_showLogWindow = m_workShow;
}

// --- About ---------------------------------------------------------------------------------

DialogTable CAboutPpg::Table() const { return AboutLayout(); }
Rect CAboutPpg::PageSize() const { return kSettingsPageSize; }

void CAboutPpg::OnInitDialog() { Controls().SetText(kBuildText, BuildText()); }

std::string CAboutPpg::BuildText(const char* date, const char* time) {
  char text[128];
  // The text is about 46 characters with the compiler's own date and time; longer arguments are
  // cut to fit the buffer, NUL included.
  std::snprintf(text, sizeof text, "%s   v %d.%d.%d.%d   %s   %s", "Orvodesk", 1, 0, 2, 78, date, time);
  return text;
}

}  // namespace orvo::app
