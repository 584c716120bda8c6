#pragma once
// The window of the obstacle calibration's adjustment: the calibration picture with the red
// trapezoid over it, the corners dragged with the left mouse button (CAdjustCalibrationDlg holds
// the positions), "Restore Factory Settings", OK and Cancel.

#include <QDialog>
#include <QImage>

#include "app/settings/avoidance_prefs_page.h"

namespace orvo::app::ui {

class AdjustCalibrationView final : public QDialog {
 public:
  AdjustCalibrationView(QWidget* parent, CAdjustCalibrationDlg& logic);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CAdjustCalibrationDlg& m_logic;
  QImage m_picture;
};

// Runs the dialog modally; true for OK.
bool RunAdjustCalibration(QWidget* parent, CAdjustCalibrationDlg& logic);

}  // namespace orvo::app::ui
