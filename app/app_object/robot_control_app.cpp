/*
 * Runs one session: it settles which copy holds the program folder's lock, runs the main window if
 * this one does, then gives the lock up. Requests of later copies come in on the InstanceServer's
 * thread and reach the main window through two dispatcher handlers, in place before the window
 * runs and removed before the server goes.
 */
#include "app/app_object/robot_control_app.h"

#include "app/main_window/main_dlg.h"
#include "app/main_window/main_window_parts.h"

namespace orvo::app {

using platform::GuiMessage;
using platform::MessageKind;

CRobotControlApp::CRobotControlApp(AppShell& shell, platform::GuiDispatcher& dispatcher,
                                   std::string programFolder)
    : m_shell(shell), m_dispatcher(dispatcher), m_programFolder(std::move(programFolder)) {}

// Repeats the teardown of ExitInstance in case Run did not get that far; a second pass finds the
// server pointer null. The handlers capture this, so they must not outlive the object.
CRobotControlApp::~CRobotControlApp() {
  RemoveInstanceHandlers();
  m_instance.server.reset();
}

int CRobotControlApp::Run(std::span<const std::string> arguments) {
  InitInstance(arguments);
  return ExitInstance();
}

// False on both paths, and Run ignores it: ExitInstance follows either way.
bool CRobotControlApp::InitInstance(std::span<const std::string> arguments) {
  m_commandLine.ParseCommandLine(arguments);
  m_instance = CheckSingleInstance(m_programFolder, m_commandLine.File(), m_dispatcher);
  if (m_instance.check != InstanceCheck::OnlyCopy) return false;

  RegisterInstanceHandlers();
  const std::string previousTitle = m_shell.ExchangeTitle(kProductTitle);
  m_shell.RunMainWindow(m_commandLine.File());
  m_shell.ExchangeTitle(previousTitle);
  return false;
}

int CRobotControlApp::ExitInstance() {
  RemoveInstanceHandlers();
  m_instance.server.reset();  // joins its thread, then releases the lock
  return 0;
}

std::string CRobotControlApp::RunningCopyReport() const {
  const std::string running = "a copy is already running for the program folder " + m_programFolder;
  switch (m_instance.check) {
    case InstanceCheck::OnlyCopy: return {};
    case InstanceCheck::NoAnswer: return running + ", but it did not answer (starting, or hung)";
    case InstanceCheck::HandedOver: break;
  }
  const std::string& file = m_commandLine.File();
  // HandOver also answers 0 when no file was named, so this test must come before the one for 0.
  if (file.empty()) return running + "; it was brought to the front";
  // Must precede the last return, which takes any other nonzero answer, so also -1, as opened.
  if (m_instance.copyDataAnswer == kCopyDataPending) {
    return running + "; it was brought to the front and was handed " + file + ", which it opens once it is free";
  }
  if (m_instance.copyDataAnswer == 0) return running + "; it was brought to the front but did not open " + file;
  return running + "; it was brought to the front and opened " + file;
}

void CRobotControlApp::RegisterInstanceHandlers() {
  m_dispatcher.SetHandler(MessageKind::WM_APP_EXCLUSION, [this](GuiMessage&) -> std::intptr_t {
    // With 0, InstanceServer::Answer skips the file and the later copy's check ends as NoAnswer.
    if (m_mainWindow == nullptr || m_mainWindow->IsDestroyed()) return 0;
    m_shell.BringMainWindowToFront();
    return kAppExclusionAnswer;
  });
  m_dispatcher.SetHandler(MessageKind::WM_COPYDATA, [this](GuiMessage& message) -> std::intptr_t {
    if (m_mainWindow == nullptr) return 0;
    return m_mainWindow->OnCopyData(message.wParam, message.text);
  });
}

void CRobotControlApp::RemoveInstanceHandlers() {
  m_dispatcher.SetHandler(MessageKind::WM_APP_EXCLUSION, {});
  m_dispatcher.SetHandler(MessageKind::WM_COPYDATA, {});
}

// A release with autoRepeat set is passed on as pressed; OnArrowKey gets false only when both
// flags are false.
bool CRobotControlApp::ProcessArrowKey(int focusId, bool inMainWindow, int key, bool pressed,
                                       bool autoRepeat) {
  if (key != kKeyLeft && key != kKeyUp && key != kKeyRight && key != kKeyDown) return false;
  if (m_mainWindow == nullptr || !inMainWindow) return false;
  // A held key's repeats (the toolkit may report them as release and press pairs) keep it
  // pressed.
  return m_mainWindow->OnArrowKey(focusId, key, pressed || autoRepeat);
}

}  // namespace orvo::app
