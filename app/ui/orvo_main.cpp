// The program: the application object on Qt, with the program's folder from ORVO_HOME or the
// executable's folder.

#include <sys/stat.h>

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_object/robot_control_app.h"
#include "app/ui/qt_app_shell.h"
#include "app/ui/qt_gui_dispatcher.h"
#include "app/ui/qt_prompts.h"
#include "platform/program_folder.h"

int main(int argc, char** argv) {
  const std::string programFolder = orvo::platform::ProgramFolder();
  struct stat folder {};
  // Checked before QApplication exists, so a wrong folder is reported on stderr with exit code 1
  // even where no display can be opened.
  if (::stat(programFolder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    std::fprintf(stderr, "orvo: the program folder %s does not exist (see ORVO_HOME)\n", programFolder.c_str());
    return 1;
  }
  QApplication qtApplication(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));

  std::vector<std::string> arguments;
  const QStringList all = QApplication::arguments();
  // Index 0 is the program's name. Options that Qt itself understands have already been taken out
  // of this list.
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toLocal8Bit().toStdString());

  orvo::app::ui::QtGuiDispatcher dispatcher;
  orvo::app::ui::QtPrompts prompts;
  orvo::app::ui::QtAppShell shell(prompts, dispatcher, programFolder);
  // Shell and application need each other: the shell is built first and gets the application's
  // pointer before Run. Declared last, the application is destroyed first, while shell and
  // dispatcher still exist.
  orvo::app::CRobotControlApp application(shell, dispatcher, programFolder);
  shell.SetApp(&application);
  return application.Run(arguments);
}
