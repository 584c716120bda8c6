/*
 * Lays out a fixed-size dialog around the calibration picture and forwards mouse input to the
 * logic object, which holds the corners. The constructor works out the picture's rectangle and
 * gives it to the logic; painting reads the rectangle and the corners back from there, so the
 * layout has one source. The picture itself is converted once, at construction.
 */
#include "app/settings/ui/adjust_calibration_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "app/ui/display_text.h"
#include "app/ui/object_thumbnails.h"

namespace orvo::app::ui {

namespace {
constexpr int kMargin = 10;
constexpr int kTextHeight = 36;
constexpr int kButtonHeight = 26;
}  // namespace

AdjustCalibrationView::AdjustCalibrationView(QWidget* parent, CAdjustCalibrationDlg& logic)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_logic(logic),
      m_picture(ToQImage(logic.Image())) {
  setObjectName(QStringLiteral("AdjustCalibration"));
  setWindowTitle(ToDisplay(CAdjustCalibrationDlg::kCaption));
  const int imageWidth = logic.Image().Width();
  const int imageHeight = logic.Image().Height();
  // At least 360 wide, so that the three buttons fit under a narrow picture. A 320 x 240 picture
  // gives width 360, imageTop 10 + 36 + 10 = 56, buttonsTop 56 + 240 + 10 = 306 and height 306 +
  // 26 + 10 = 342.
  const int width = std::max(360, imageWidth + 2 * kMargin);
  const int imageTop = kMargin + kTextHeight + kMargin;
  const int buttonsTop = imageTop + imageHeight + kMargin;
  setFixedSize(width, buttonsTop + kButtonHeight + kMargin);
  // The image centred, 10 pixels below the instructions.
  logic.SetImageRect(Rect{width / 2 - imageWidth / 2, imageTop, imageWidth, imageHeight});

  auto* text = new QLabel(QStringLiteral("Click and drag the corner(s) you would like to adjust to their new positions."),
                          this);
  text->setObjectName(QStringLiteral("control-%1").arg(CAdjustCalibrationDlg::kInstructions));
  text->setWordWrap(true);
  text->setGeometry(kMargin, kMargin, width - 2 * kMargin, kTextHeight);
  auto* restore = new QPushButton(QStringLiteral("Restore Factory Settings"), this);
  restore->setObjectName(QStringLiteral("control-%1").arg(CAdjustCalibrationDlg::kRestoreFactory));
  // Buttons in a QDialog are auto-default; with the focus, this one would otherwise take Enter in
  // place of OK.
  restore->setAutoDefault(false);
  restore->setGeometry(kMargin, buttonsTop, 170, kButtonHeight);
  connect(restore, &QPushButton::clicked, this, [this] {
    m_logic.OnRestoreFactory();
    update();
  });
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("control-1"));
  ok->setDefault(true);
  // At width 360, OK spans x 190 to 265 and Cancel 270 to 345, clear of Restore, which ends at
  // 180.
  ok->setGeometry(width - kMargin - 160, buttonsTop, 75, kButtonHeight);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("control-2"));
  cancel->setAutoDefault(false);
  cancel->setGeometry(width - kMargin - 80, buttonsTop, 75, kButtonHeight);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AdjustCalibrationView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Rect r = m_logic.ImageRect();
  painter.drawImage(r.x, r.y, m_picture);
  painter.setPen(QPen(QColor(255, 0, 0), 1));
  const int top = r.y;
  const int bottom = r.y + r.height - 1;
  // Corners are x offsets from the picture's left edge. The polygon joins them in index order and
  // closes from 3 to 0, so 2 is the lower right and 3 the lower left; swapped, the sides would
  // cross.
  const QPoint corners[4] = {{r.x + m_logic.Corner(0), top},
                             {r.x + m_logic.Corner(1), top},
                             {r.x + m_logic.Corner(2), bottom},
                             {r.x + m_logic.Corner(3), bottom}};
  painter.drawPolygon(corners, 4);
}

void AdjustCalibrationView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  m_logic.OnLButtonDown(p.x(), p.y());
  update();
}

void AdjustCalibrationView::mouseMoveEvent(QMouseEvent* event) {
  // Only x is passed, as the corners keep to the top and bottom rows. Without mouse tracking, Qt
  // sends moves just while a button is held.
  if (m_logic.OnMouseMove(event->position().toPoint().x())) update();
}

void AdjustCalibrationView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_logic.OnLButtonUp();
}

bool RunAdjustCalibration(QWidget* parent, CAdjustCalibrationDlg& logic) {
  // The view does not put dragged corners back on Cancel; the caller has to act on the result.
  AdjustCalibrationView view(parent, logic);
  return view.exec() == QDialog::Accepted;
}

}  // namespace orvo::app::ui
