#pragma once
// The main window's speech recognition: started while the running behaviours need speech or
// sound levels (or a text-interface client asks for them), it hands what it hears to the GUI
// thread as WM_SPEECH_EVENT posts with owned payloads, shows recognised text in the Speech
// Recognition Results window, and hands text and levels on: to the run engine while running,
// to the robot on a PC that controls one, otherwise to a text-interface client that asked.
//
// GUI thread only (the listener's threads only post).

#include <functional>
#include <memory>
#include <string>

#include "app/main_window/main_window_parts.h"
#include "behaviors/run_engine_seams.h"
#include "behaviors/sound/speech_listener.h"
#include "platform/gui_dispatcher.h"

namespace orvo::behaviors {

// The Speech Recognition Results window (made by the Sound settings' view).
class SpeechResultsWindow {
 public:
  virtual ~SpeechResultsWindow() = default;
  // Empties the text box and shows the window.
  virtual void ClearAndShow() = 0;
  // Appends a line ("\r\n" first when the box is not empty) and scrolls to the last line.
  virtual void AppendLine(const std::string& text) = 0;
  virtual void Hide() = 0;
};

struct SpeechRecognitionEnvironment {
  platform::GuiDispatcher& dispatcher;
  // The capture device and model; its report callbacks are the component's own.
  SpeechListenerEnvironment listener;
  // The run engine: running (RUN_RUNNING), and its two triggers.
  std::function<bool()> running;
  std::function<void(const std::string&)> speechRecognized;
  std::function<void(int)> soundLevel;
  // The remote-control link and the text interface (null: not connected, no client).
  RunEngineRemote* remote = nullptr;
  // Sends recognised text to the robot this PC controls (RP_SPEECH); null: not built.
  std::function<void(const std::string&)> sendSpeechToRobot;
  // Whether the logged-in text-interface client asked for speech and for sound levels.
  std::function<bool()> apiSensesSpeech;
  std::function<bool()> apiSensesSoundLevel;
};

class CSpeechRecognition final : public app::SpeechPart {
 public:
  explicit CSpeechRecognition(SpeechRecognitionEnvironment environment);
  ~CSpeechRecognition() override;
  CSpeechRecognition(const CSpeechRecognition&) = delete;
  CSpeechRecognition& operator=(const CSpeechRecognition&) = delete;

  void AttachResultsWindow(SpeechResultsWindow* window) { m_results = window; }

  // Starts listening (restarting when it listens already); false when the capture device or
  // the speech model could not be opened, which is logged with its reason (and put in `why`).
  bool StartSpeechRecognition(bool showResults, bool wantSoundLevel, std::string* why = nullptr);
  void StopSpeechRecognition();
  bool Listening() const { return m_listener && m_listener->Running(); }

  // WM_SPEECH_EVENT: one heard text or level (or the capture device's failure).
  void OnSpeechEvent(platform::GuiMessage& message);

  // --- app::SpeechPart ---
  void CreateResultsWindow() override {}
  void StopRecognition() override { StopSpeechRecognition(); }
  void DestroyResultsWindow() override { m_results = nullptr; }

 private:
  void Post(int kind, std::string text, int level);

  SpeechRecognitionEnvironment m_env;
  std::unique_ptr<CSpeechListener> m_listener;
  SpeechResultsWindow* m_results = nullptr;
  unsigned m_generation = 0;  // of the listening whose events are handled
  int m_lastReportedSoundLevel = -1;
};

}  // namespace orvo::behaviors
