#include "program/ui/qt_app_shell.h"

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>

#include <optional>

#include "app/control/control_thread.h"
#include "behaviors/indicators/indicator_part.h"
#include "behaviors/indicators/motion_status_poster.h"
#include "app/main_window/main_dlg.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/main_window_parts.h"
#include "program/assembly/main_window_assembly.h"
#include "app/recognition/live_vision.h"
#include "app/settings/ui/adjust_calibration_view.h"
#include "app/settings/ui/speech_results_view.h"
#include "behaviors/ui/behavior_editor_events.h"
#include "app/ui/color_menu_popup.h"
#include "app/ui/controller_debug_window.h"
#include "app/ui/dialog_help.h"
#include "app/ui/help_window.h"
#include "app/ui/image_window.h"
#include "app/ui/object_thumbnails.h"
#include "app/ui/main_window_view.h"
#include "app/ui/object_dialogs_window.h"
#include "app/ui/progress_dialogs.h"
#include "behaviors/ui/sending_email_view.h"
#include "behaviors/ui/property_sheet_view.h"
#include "app/ui/signal_close.h"
#include "platform/program_folder.h"
#include "remote/ui/qt_api_in_use_dialog.h"
#include "remote/ui/qt_remote_dialogs.h"
#include "behaviors/motion_action.h"
#include "app/app_log.h"
#include "robot/bump_detector.h"
#include "robot/color_tracker.h"
#include "robot/object_tracker.h"
#include "robot/config_file.h"
#include "robot/robot.h"
#include "vision/obstacle_detector.h"

namespace orvo::app::ui {
namespace {

int ArrowKeyCode(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    default: return 0;
  }
}

// The application's message filter for the main window's arrow keys.
class ArrowKeyFilter final : public QObject {
 public:
  ArrowKeyFilter(CRobotControlApp& app, CMainWindowView& view) : m_app(app), m_view(view) {}

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(object);  // the widget's delivery, not the window's
    if (widget == nullptr) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const int code = ArrowKeyCode(key->key());
    if (code == 0) return false;
    const bool inMainWindow = widget->window() == &m_view;
    return m_app.ProcessArrowKey(m_view.Controls().IdOf(widget), inMainWindow, code,
                                 event->type() == QEvent::KeyPress, key->isAutoRepeat());
  }

 private:
  CRobotControlApp& m_app;
  CMainWindowView& m_view;
};

}  // namespace

QtAppShell::QtAppShell(QtPrompts& prompts, QtGuiDispatcher& dispatcher, std::string programFolder)
    : m_prompts(prompts), m_dispatcher(dispatcher), m_programFolder(std::move(programFolder)) {}

std::string QtAppShell::ExchangeTitle(std::string title) { return m_prompts.ExchangeTitle(std::move(title)); }

int QtAppShell::RunMainWindow(const std::string& commandLineFile) {
  // From here on SIGINT and SIGTERM end every open dialog and close the main window; one that
  // comes before the window runs closes it as soon as it does. The signals stay held back
  // until the motors are off.
  SignalClose closeOnSignal;

  // The robot side's files relative to the current folder (the hardware log "hwlog.txt") go to
  // the program folder from the robot core's first line on, as the main window's own change of
  // folder will have them later; a failure is the main window's to report.
  [[maybe_unused]] const int changed = ::chdir(platform::NativePath(m_programFolder).c_str());

  // The robot core comes into being with the main window, whatever the remote-control mode:
  // config.txt is read, the serial link opened and both motor boards activated. The control
  // thread object switches the motors off when it goes, whether or not its thread ran.
  // The demonstration errand's host lives as long as the process-wide robot core (made after
  // it, so it goes after it); the assembly attaches it to the GUI while the window runs.
  static CProgramErrandHost errandHost;
  robot::CRobot& robot = *robot::CRobot::Instance(&errandHost);
  ControllerDebugWindow debugWindow;
  CControlThread controlThread(robot, ControlThreadOptions{"config.txt", nullptr, &debugWindow});

  CMainWindowView view;
  QApplication::setWindowIcon(view.Artwork().appIcon);  // every dialog shows the program's icon
  m_prompts.SetOwner(&view);
  // The components are built and wired by the assembly; the shell hands it the views.
  QtProgressWindows progressWindows(&view, m_dispatcher);
  QtHelpWindow help;
  QtPropertySheetRunner sheets(&view, m_prompts);
  QtSpeechResultsWindow speechResults(&view);
  QtColorMenuPopup colorMenu(&view);
  remote::ui::QtRemoteDialogs remoteDialogs(&view);
  remote::ui::QtApiInUseDialogs apiInUseDialogs(&view);
  CMainWindowAssembly assembly(
      MainWindowServices{view.Controls(), view, m_prompts, m_dispatcher, m_programFolder,
                         QCoreApplication::applicationDirPath().toStdString(), &progressWindows, &view,
                         [&view] { view.EndDialog(0); }, true, &help,
                         QCoreApplication::applicationDirPath().toStdString() + "/help", &sheets,
                         [&view](CAdjustCalibrationDlg& adjust) { return RunAdjustCalibration(&view, adjust); },
                         &speechResults, &remoteDialogs, &apiInUseDialogs, &remoteDialogs},
      MainWindowPeers{&controlThread, &robot, nullptr, nullptr, &errandHost}, commandLineFile);
  assembly.AttachEmailViews([&view](email::CMailManager& manager) { RunSendingEmailDialog(&view, manager); },
                            nullptr);
  CMainDlg& dialog = assembly.MainWindow();
  struct ReporterReset {
    ~ReporterReset() { robot::ConfigFile::SetProblemReporter({}); }
  } reporterReset;
  CLiveVision& vision = assembly.Vision();
  ObjectDialogsWindow objectDialogs(
      &view, m_prompts, vision, m_programFolder + "/", [&dialog] { return dialog.PreferredDistanceUnits(); },
      [&dialog](int unit) { dialog.SetPreferredDistanceUnits(unit, false); },
      [&assembly](const std::string& file, const std::string& phrase) { assembly.TrySound(file, phrase); });
  if (remote::CRemoteControl* control = assembly.RemoteControl()) {
    remote::CRemoteWaits& waits = control->Waits();
    objectDialogs.AttachRemote(
        {[&waits](int index, CFeatureList& list) { return waits.DownloadFeatures(index, list); },
         [&waits](const std::string& imageFile, CDib24Bitmap& image) { return waits.DownloadImageInto(imageFile, image); }});
  }
  behaviors::CBehaviorSet& behaviorSet = assembly.Behaviors();
  BehaviorEditorEvents behaviorEvents(view.Controls(), behaviorSet);
  assembly.AttachColorViews(&colorMenu, [&view](const CDib24Bitmap& frame) { return RunChooseColor(&view, frame); });
  if (auto* combo = qobject_cast<QComboBox*>(view.Controls().Widget(ids::kObjectLibrary)); combo != nullptr) {
    combo->setItemDelegate(new ObjectThumbnailDelegate(combo, [&vision](int index) -> const CDib24Bitmap* {
      const CObjectLibraryEntry* entry = vision.Library().GetEntry(index);
      return entry != nullptr ? &entry->m_image : nullptr;
    }));
  }
  view.SetDialog(&dialog);
  m_view = &view;
  if (m_app != nullptr) m_app->SetMainWindow(&dialog);

  QEventLoop loop;
  view.SetEndHandler([&loop](int) { loop.quit(); });
  // F1 and the Help buttons of every dialog go to the main window's help.
  DialogHelpFilter dialogHelp([&assembly](std::uint32_t data, unsigned command) {
    if (CIndicatorPart* indicators = assembly.Indicators()) indicators->WinHelp(data, command);
  });
  std::optional<ArrowKeyFilter> arrows;
  if (m_app != nullptr) {
    arrows.emplace(*m_app, view);
    qApp->installEventFilter(&*arrows);
  }

  if (dialog.OnInitDialog()) {
    // Refused values of config.txt go to the application log once it is open (the main
    // window's initialisation opens it), those found before too.
    robot::ConfigFile::SetProblemReporter([](const std::string& line) { LogPrintf("%s", line.c_str()); });
    view.show();
    closeOnSignal.SetWindow(&dialog, &view);
    if (!view.Result()) loop.exec();
  }
  closeOnSignal.SetWindow(nullptr, nullptr);

  if (arrows) qApp->removeEventFilter(&*arrows);
  if (m_app != nullptr) m_app->SetMainWindow(nullptr);
  m_view = nullptr;
  view.SetDialog(nullptr);
  m_prompts.SetOwner(nullptr);
  return view.Result().value_or(0);
}

void QtAppShell::BringMainWindowToFront() {
  if (m_view != nullptr) m_view->BringToFront();
}

}  // namespace orvo::app::ui
