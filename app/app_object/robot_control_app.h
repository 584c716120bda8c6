#pragma once
// CRobotControlApp, the application object: reads the command line (an optional behaviour file
// to open), makes sure one copy runs per program folder (a later copy hands its file to the
// running one and exits), sets the product title "Orvodesk" as the caption of message boxes
// while the main window runs, runs the main window modally, and routes the arrow keys of the
// main window's controls to its manual drive.
//
// The window toolkit's side is the AppShell: it builds and runs the main window, holds the
// message boxes' caption and brings the window to the front. GUI thread.

#include <cstdint>
#include <span>
#include <string>

#include "app/app_object/command_line.h"
#include "app/app_object/instance_channel.h"
#include "platform/gui_dispatcher.h"

namespace orvo::app {

class CMainDlg;

class AppShell {
 public:
  virtual ~AppShell() = default;
  // Sets the caption of the program's message boxes; the previous one.
  virtual std::string ExchangeTitle(std::string title) = 0;
  // Builds the main window with the command-line file, runs it until it ends, and returns its
  // result. The shell tells the application its main window (SetMainWindow) while it exists.
  virtual int RunMainWindow(const std::string& commandLineFile) = 0;
  // Shows the main window in front, restored when minimised.
  virtual void BringMainWindowToFront() = 0;
};

class CRobotControlApp {
 public:
  CRobotControlApp(AppShell& shell, platform::GuiDispatcher& dispatcher, std::string programFolder);
  ~CRobotControlApp();
  CRobotControlApp(const CRobotControlApp&) = delete;
  CRobotControlApp& operator=(const CRobotControlApp&) = delete;

  // The whole run: InitInstance, then ExitInstance. The process's exit code (0).
  int Run(std::span<const std::string> arguments);

  // Parses the command line, checks for a running copy, runs the main window. Always false:
  // the program ends when it returns.
  bool InitInstance(std::span<const std::string> arguments);
  // Releases the instance lock (after stopping the thread that answers later copies).
  int ExitInstance();

  // The main window while it runs, else null.
  void SetMainWindow(CMainDlg* window) { m_mainWindow = window; }
  CMainDlg* MainWindow() const { return m_mainWindow; }

  // The message filter for arrow keys: a key pressed or released (`autoRepeat` for the
  // repeats of a held key, which count as pressed) while control `focusId` of the main window
  // has the focus (`inMainWindow`). True when the main window's drive took it.
  bool ProcessArrowKey(int focusId, bool inMainWindow, int key, bool pressed, bool autoRepeat);

  const std::string& CommandLineFile() const { return m_commandLine.File(); }
  // How this copy's single-instance check ended.
  InstanceCheck InstanceState() const { return m_instance.check; }
  std::intptr_t HandOverAnswer() const { return m_instance.copyDataAnswer; }
  // What a copy that did not run says to the user (one line, without the program's name):
  // that a copy already runs for the program folder, and what became of the file. Empty when
  // this copy ran.
  std::string RunningCopyReport() const;

 private:
  void RegisterInstanceHandlers();
  void RemoveInstanceHandlers();

  AppShell& m_shell;
  platform::GuiDispatcher& m_dispatcher;
  const std::string m_programFolder;
  CAppCommandLineInfo m_commandLine;
  SingleInstance m_instance;
  CMainDlg* m_mainWindow = nullptr;
};

}  // namespace orvo::app
