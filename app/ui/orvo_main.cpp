// The program: the application object on Qt, with the program's folder from ORVO_HOME or the
// executable's folder.

#include <QApplication>
#include <QStringList>

#include <string>
#include <vector>

#include "app/app_object/robot_control_app.h"
#include "app/ui/qt_app_shell.h"
#include "app/ui/qt_gui_dispatcher.h"
#include "app/ui/qt_prompts.h"
#include "platform/program_folder.h"

int main(int argc, char** argv) {
  QApplication qtApplication(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));

  std::vector<std::string> arguments;
  const QStringList all = QApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toLocal8Bit().toStdString());

  orvo::app::ui::QtGuiDispatcher dispatcher;
  orvo::app::ui::QtPrompts prompts;
  const std::string programFolder = orvo::platform::ProgramFolder();
  orvo::app::ui::QtAppShell shell(prompts, dispatcher, programFolder);
  orvo::app::CRobotControlApp application(shell, dispatcher, programFolder);
  shell.SetApp(&application);
  return application.Run(arguments);
}
