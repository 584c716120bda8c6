#pragma once
// Speech recognition's results window over the Settings' Speech Recognition Results window:
// made hidden on first use, "Clear" before it is shown again, "Close" to hide it; destroyed with
// this link. GUI thread.

#include <string>

#include "app/settings/speech_results_dlg.h"
#include "behaviors/sound/speech_recognition.h"

namespace orvo::app {

class CSpeechResultsLink final : public behaviors::SpeechResultsWindow {
 public:
  explicit CSpeechResultsLink(app::SpeechResultsWindow& window) : m_window(window) {}
  ~CSpeechResultsLink() override {
    if (m_window.Dialog() != nullptr) m_window.Destroy();
  }
  CSpeechResultsLink(const CSpeechResultsLink&) = delete;
  CSpeechResultsLink& operator=(const CSpeechResultsLink&) = delete;

  void ClearAndShow() override {
    if (CSpeechResultsDlg* dialog = Made()) {
      dialog->OnCommand(CSpeechResultsDlg::kClear);
      dialog->Show();
    }
  }
  void AppendLine(const std::string& text) override {
    if (CSpeechResultsDlg* dialog = Made()) dialog->AddText(text);
  }
  void Hide() override {
    if (CSpeechResultsDlg* dialog = m_window.Dialog()) dialog->OnCommand(CSpeechResultsDlg::kClose);
  }

 private:
  CSpeechResultsDlg* Made() {
    if (m_window.Dialog() == nullptr) m_window.Create();
    return m_window.Dialog();
  }

  app::SpeechResultsWindow& m_window;
};

}  // namespace orvo::app
