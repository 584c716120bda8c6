#pragma once
// The Speech Recognition Results window on Qt: a modeless dialog built from the window's table,
// whose logic is CSpeechResultsDlg; QtSpeechResultsWindow makes and destroys both.

#include <QDialog>

#include <memory>

#include "app/settings/speech_results_dlg.h"
#include "app/ui/qt_control_host.h"

namespace orvo::app::ui {

class SpeechResultsView final : public QDialog, public ModelessFrame {
 public:
  explicit SpeechResultsView(QWidget* parent);
  ~SpeechResultsView() override;

  QtControlHost& Controls() { return *m_controls; }
  void SetDialog(CSpeechResultsDlg* dialog) { m_dialog = dialog; }

  void SetTitle(std::string_view title) override;
  void Invalidate(const Rect& area) override;
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}
  void Minimize() override { showMinimized(); }
  void BringToFront() override;
  void EndDialog(int) override { hide(); }
  void ShowWindow(bool visible) override { setVisible(visible); }
  bool IsWindowVisible() const override { return isVisible(); }
  void MoveTo(int x, int y) override { move(x, y); }

 protected:
  void reject() override;  // Escape and the title bar's close: hidden, as Close

 private:
  std::unique_ptr<QtControlHost> m_controls;
  CSpeechResultsDlg* m_dialog = nullptr;
};

class QtSpeechResultsWindow final : public SpeechResultsWindow {
 public:
  explicit QtSpeechResultsWindow(QWidget* owner) : m_owner(owner) {}
  ~QtSpeechResultsWindow() override { Destroy(); }
  void Create() override;
  void Destroy() override;
  CSpeechResultsDlg* Dialog() override { return m_dialog.get(); }
  SpeechResultsView* View() { return m_view.get(); }

 private:
  QWidget* m_owner;
  std::unique_ptr<SpeechResultsView> m_view;
  std::unique_ptr<CSpeechResultsDlg> m_dialog;
};

}  // namespace orvo::app::ui
