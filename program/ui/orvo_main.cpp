// The program: the application object on Qt, with the program's folder from ORVO_HOME or the
// executable's folder. The options are answered before any display is needed.

#include <signal.h>
#include <sys/stat.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_object/instance_channel.h"
#include "app/app_object/program_options.h"
#include "app/app_object/robot_control_app.h"
#include "program/ui/qt_app_shell.h"
#include "app/ui/qt_gui_dispatcher.h"
#include "app/ui/qt_prompts.h"
#include "platform/program_folder.h"

namespace {

// Without XDG_RUNTIME_DIR, Qt gets the private runtime folder the instance lock lives in.
void ProvideRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] != '\0') return;
  const orvo::app::RuntimeFolderResult folder = orvo::app::PrivateRuntimeFolder();
  if (folder.folder) ::setenv("XDG_RUNTIME_DIR", folder.folder->c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  // A peer that resets a connection must not end the program: every write to a closed socket
  // then fails with EPIPE instead (the motors' exit path is unaffected).
  ::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const orvo::app::ProgramOptions options = orvo::app::ReadProgramOptions(arguments);
  if (options.request == orvo::app::ProgramRequest::Help) {
    std::fputs(orvo::app::ProgramUsage(), stdout);
    return 0;
  }
  if (options.request == orvo::app::ProgramRequest::UnknownOption) {
    std::fprintf(stderr, "orvo: unknown option '%s'\n%s", options.unknownOption.c_str(),
                 orvo::app::ProgramUsage());
    return 2;
  }

  const std::string programFolder = orvo::platform::ProgramFolder();
  struct stat folder {};
  if (::stat(programFolder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    std::fprintf(stderr, "orvo: the program folder %s does not exist (see ORVO_HOME)\n", programFolder.c_str());
    return 1;
  }
  ProvideRuntimeFolder();
  QApplication qtApplication(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));

  orvo::app::ui::QtGuiDispatcher dispatcher;
  orvo::app::ui::QtPrompts prompts;
  orvo::app::ui::QtAppShell shell(prompts, dispatcher, programFolder);
  orvo::app::CRobotControlApp application(shell, dispatcher, programFolder);
  shell.SetApp(&application);
  const int exitCode = application.Run(arguments);
  if (const std::string report = application.RunningCopyReport(); !report.empty()) {
    std::fprintf(stderr, "orvo: %s\n", report.c_str());
  }
  return exitCode;
}
