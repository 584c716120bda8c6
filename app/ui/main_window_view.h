#pragma once
// The main window on Qt: a frameless 1024 x 744 window whose widgets are built from the
// layout table over the skin drawn from the same table. It paints the skin, the title, the tab
// strip, the battery gauge, the charge icon and the focus frame, lets the title strip drag the
// window, and forwards every event to the main window's logic (CMainDlg); it keeps no state
// the logic reads. It is the logic's dialog frame (title, timers, repaints, minimise, end).

#include <array>

#include "app/camera/camera_view.h"
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/dialog/dialog_frame.h"
#include "app/ui/dialog_timers.h"
#include "app/ui/qt_control_host.h"
#include "app/ui/skin_artwork.h"

class QButtonGroup;
class QKeyEvent;

namespace orvo::app {
class CMainDlg;
}

namespace orvo::app::ui {

class CMainWindowView final : public QWidget, public DialogFrame, public CameraViewSink {
 public:
  explicit CMainWindowView(QWidget* parent = nullptr);
  ~CMainWindowView() override;

  // The control host over this window's widgets.
  QtControlHost& Controls() { return *m_controls; }
  const SkinArtwork& Artwork() const { return m_artwork; }

  // The logic the events go to; set before the window is shown.
  void SetDialog(CMainDlg* dialog) { m_dialog = dialog; }
  // Called once the dialog has ended (after its OnDestroy), with its result.
  void SetEndHandler(std::function<void(int)> onEnd) { m_onEnd = std::move(onEnd); }
  std::optional<int> Result() const { return m_result; }

  // DialogFrame
  void SetTitle(std::string_view title) override;
  void Invalidate(const Rect& area) override;
  // A camera's newest picture and overlay; repaints its view rectangle.
  void ShowCameraView(int camera, CameraViewDrawing drawing) override;
  const CameraViewDrawing& CameraView(int camera) const { return m_cameraViews[camera == 0 ? 0 : 1]; }
  void SetTimer(int id, int periodMs) override;
  void KillTimer(int id) override;
  void Minimize() override;
  void BringToFront() override;
  void EndDialog(int result) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // F1 shows the help (the window's Help command).
  void keyPressEvent(QKeyEvent* event) override;
  // Deactivation ends the manual drive's held directions.
  void changeEvent(QEvent* event) override;

 private:
  void BuildControls();
  // The widget of one row; a radio button joins its set's group (`groups`: by identifier).
  QWidget* BuildControl(const ControlSpec& spec, std::map<int, QButtonGroup*>& groups);
  void ApplyTheme();
  // The focus moved: leaving the drive buttons ends a held arrow key's direction.
  void OnFocusChanged(QWidget* old, QWidget* now);

  SkinArtwork m_artwork;
  std::unique_ptr<QtControlHost> m_controls;
  std::map<int, QButtonGroup*> m_radioSets;  // by set number
  CMainDlg* m_dialog = nullptr;
  DialogTimers m_timers;
  std::function<void(int)> m_onEnd;
  std::optional<int> m_result;
  bool m_bFirstPaintQueued = false;
  std::array<CameraViewDrawing, 2> m_cameraViews;
  std::optional<QPoint> m_dragOffset;  // while the title strip is dragged by hand
};

}  // namespace orvo::app::ui
