/*
 * Connects the main window's Qt widgets and events to its logic object and paints what the skin
 * shows around the widgets. The constructor draws the artwork and builds the controls; the logic
 * is attached later, so the handlers test the pointer before using it. Clicks and accelerators
 * arrive as commands, while painting asks the logic for its current title, tabs, battery state and
 * focus. The first paint with the logic attached queues its start-up. EndDialog stores the result
 * once, lets the logic clean up, and then tells the owner.
 */
#include "app/ui/camera_view_painter.h"
#include "app/ui/main_window_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QWindow>

#include "app/main_window/control_ids.h"
#include "app/main_window/main_dlg.h"
#include "app/main_window/main_window_layout.h"
#include "app/main_window/skin_geometry.h"
#include "app/ui/color_swatch_button.h"
#include "app/ui/dialog_builder.h"
#include "app/ui/display_text.h"
#include "app/ui/focus_button.h"
#include "app/ui/focus_frame.h"
#include "app/ui/skin_button.h"
#include "app/ui/skin_palette.h"
#include "app/ui/thumbnail_combo.h"

namespace orvo::app::ui {
namespace {

QRect Q(const Rect& r) { return ToQRect(r); }

// The swatch inside each colour button.
Rect SwatchOf(int id) {
  return id == ids::kSightColor ? Rect::FromCorners(5, 5, 108, 14) : Rect::FromCorners(6, 5, 89, 14);
}

}  // namespace

CMainWindowView::CMainWindowView(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_artwork(DrawSkinArtwork(MainWindowLayout())),
      m_timers([this](int id) {
        // The pointer is read when the timer fires, not when the callback is made, so the logic
        // can be attached after construction.
        if (m_dialog != nullptr) m_dialog->OnTimer(id);
      }) {
  setObjectName(QStringLiteral("MainWindow"));
  setFixedSize(kMainWindowWidth, kMainWindowHeight);
  // paintEvent covers the window with the skin, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setWindowIcon(m_artwork.appIcon);
  ApplyTheme();
  // Needs the artwork, because the skin buttons are initialised with the skin's picture.
  BuildControls();

  // Accelerators: Ctrl+N New, Ctrl+O Open, Ctrl+S Save.
  const std::pair<QKeySequence, int> accelerators[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_N), ids::kNew},
      {QKeySequence(Qt::CTRL | Qt::Key_O), ids::kOpen},
      {QKeySequence(Qt::CTRL | Qt::Key_S), ids::kSave}};
  for (const auto& [keys, id] : accelerators) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this, id = id] {
      if (m_dialog != nullptr) m_dialog->OnCommand(id);
    });
  }
  // This signal covers the whole application, so OnFocusChanged also sees focus moving to and from
  // widgets of other windows.
  connect(qApp, &QApplication::focusChanged, this, &CMainWindowView::OnFocusChanged);
}

CMainWindowView::~CMainWindowView() = default;

void CMainWindowView::ApplyTheme() {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(palette::kPanel));
  colours.setColor(QPalette::Base, QColor(palette::kFieldBack));
  colours.setColor(QPalette::AlternateBase, QColor(0xf3f5f8));
  colours.setColor(QPalette::Text, QColor(palette::kLabelText));
  colours.setColor(QPalette::WindowText, QColor(palette::kLabelText));
  colours.setColor(QPalette::Button, QColor(0xf1f4f8));
  colours.setColor(QPalette::ButtonText, QColor(palette::kLabelText));
  colours.setColor(QPalette::Highlight, QColor(palette::kAccent));
  colours.setColor(QPalette::HighlightedText, QColor(0xffffff));
  colours.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9aa5b4));
  colours.setColor(QPalette::Disabled, QPalette::Base, QColor(0xf3f5f7));
  setPalette(colours);
  setFont(SkinFont(11, false));
}

void CMainWindowView::BuildControls() {
  std::map<int, QButtonGroup*> groups;
  // The callback fills the groups map while the widgets are being built, so this must finish
  // before both maps are moved into the control host.
  std::map<int, QPointer<QWidget>> widgets =
      BuildDialogWidgets(MainWindowLayout(), [&](const ControlSpec& spec) { return BuildControl(spec, groups); });
  m_controls = std::make_unique<QtControlHost>(std::move(widgets), std::move(groups));
}

// Makes the widget for one table row. Skin, focus and colour buttons are connected to OnCommand
// here; kinds without a case of their own fall through to the shared plain builder. The parent is
// this window, which therefore owns the result.
QWidget* CMainWindowView::BuildControl(const ControlSpec& spec, std::map<int, QButtonGroup*>& groups) {
  const int id = spec.id;
  // The identifier is captured by value because the lambda outlives this call.
  auto command = [this, id] {
    if (m_dialog != nullptr) m_dialog->OnCommand(id);
  };
  switch (spec.kind) {
    case ControlKind::SkinButton: {
      auto* button = new CSkinButton(id, this);
      button->Init(spec.rect, m_artwork.skin);
      button->setAccessibleName(ToDisplay(spec.label));
      // Press and release are reported separately from the click, so the logic can tell how long a
      // drive button is held.
      button->SetMouseHandlers(
          [this](int button) {
            if (m_dialog != nullptr) m_dialog->DriveButtonDown(button);
          },
          [this](int button) {
            if (m_dialog != nullptr) m_dialog->DriveButtonUp(button);
          });
      connect(button, &QAbstractButton::clicked, this, command);
      return button;
    }
    case ControlKind::FocusCheck:
    case ControlKind::FocusRadio:
    case ControlKind::FocusToggle: {
      auto* button = new CFocusButton(id, spec.kind, this);
      button->setGeometry(Q(spec.rect));
      button->setAccessibleName(ToDisplay(spec.label));
      button->SetFocusHandler([this](int button, int code) {
        if (m_dialog != nullptr) m_dialog->OnNotify(button, code);
      });
      if (spec.kind == ControlKind::FocusRadio) {
        // The reference points into the map: the first radio button of a set finds null and stores
        // a new group there, and later ones join it. If two rows share set 2, both identifiers map
        // to the same QButtonGroup, which keeps their checks exclusive.
        QButtonGroup*& group = m_radioSets[spec.group];
        if (group == nullptr) group = new QButtonGroup(this);
        group->addButton(button);
        groups[id] = group;
      }
      connect(button, &QAbstractButton::clicked, this, command);
      return button;
    }
    case ControlKind::ColorButton: {
      auto* button = new ColorSwatchButton(SwatchOf(id), this);
      button->setGeometry(Q(spec.rect));
      connect(button, &QAbstractButton::clicked, this, command);
      return button;
    }
    case ControlKind::ThumbnailCombo: {
      auto* combo = new ThumbnailCombo(this);
      combo->setGeometry(Q(spec.rect));
      return combo;
    }
    case ControlKind::TabNameEdit: {
      auto* edit = new QLineEdit(this);
      edit->setGeometry(Q(spec.rect));
      edit->setFrame(false);
      edit->setAlignment(Qt::AlignCenter);
      // Same font size, weight and centring as the labels in paintEvent, so a name keeps its place
      // when the editor covers it. The height less 2 is the size: a 16-pixel row gives 14.
      edit->setFont(SkinFont(spec.rect.height - 2, true));
      QPalette colours = edit->palette();
      colours.setColor(QPalette::Text, QColor::fromRgb(kTabTextUsed));
      colours.setColor(QPalette::Base, QColor::fromRgb(kTabBackground));
      edit->setPalette(colours);
      // Starts hidden; until the editor is shown, the painted label is what the user sees.
      edit->hide();
      return edit;
    }
    default:
      break;
  }
  QWidget* plain = BuildPlainControl(spec, this);
  if (spec.kind == ControlKind::ListBox) plain->setFont(SkinFont(id == ids::kLogList ? 10 : 11, false));
  return plain;
}

namespace {

bool IsDriveButton(int id) {
  return id == ids::kDriveForward || id == ids::kDriveBackward || id == ids::kDriveRight ||
         id == ids::kDriveLeft;
}

}  // namespace

// Reports only focus that leaves the drive buttons as a group. Moving from forward to left returns
// at the second test, while moving from forward to a list, or to no widget at all, reaches the
// logic.
void CMainWindowView::OnFocusChanged(QWidget* old, QWidget* now) {
  if (m_dialog == nullptr || old == nullptr || !IsDriveButton(m_controls->IdOf(old))) return;
  if (now != nullptr && IsDriveButton(m_controls->IdOf(now))) return;
  m_dialog->OnDriveFocusLost();
}

void CMainWindowView::keyPressEvent(QKeyEvent* event) {
  // Qt passes a key up to the parent when the focused child ignores it, so F1 works from such
  // controls too.
  if (event->key() == Qt::Key_F1 && m_dialog != nullptr) {
    m_dialog->OnCommand(ids::kHelp);
    return;
  }
  QWidget::keyPressEvent(event);
}

void CMainWindowView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && m_dialog != nullptr) {
    // On deactivation the logic gets two calls, OnDeactivate first and then OnActivateApp(false);
    // on activation it gets only OnActivateApp(true).
    if (!isActiveWindow()) m_dialog->OnDeactivate();
    m_dialog->OnActivateApp(isActiveWindow());
  }
  QWidget::changeEvent(event);
}

// --- DialogFrame ----------------------------------------------------------------------------

void CMainWindowView::SetTitle(std::string_view title) { setWindowTitle(ToDisplay(title)); }

void CMainWindowView::Invalidate(const Rect& area) { update(Q(area)); }

void CMainWindowView::SetTimer(int id, int periodMs) { m_timers.Set(id, periodMs); }

void CMainWindowView::KillTimer(int id) { m_timers.Kill(id); }

void CMainWindowView::Minimize() { showMinimized(); }

void CMainWindowView::BringToFront() {
  // A minimised window must be restored first, since raising it alone would not bring it back.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void CMainWindowView::EndDialog(int result) {
  // The first result wins. It is stored before OnDestroy runs, so a nested or repeated call
  // returns here and the clean-up and the end handler run once.
  if (m_result) return;
  m_result = result;
  if (m_dialog != nullptr) m_dialog->OnDestroy();
  // Comes after OnDestroy so that a timer started during the clean-up is stopped as well.
  m_timers.KillAll();
  hide();
  if (m_onEnd) m_onEnd(result);
}

// --- Painting -------------------------------------------------------------------------------

void CMainWindowView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Everything below is drawn on each paint, but only the invalidated region changes on screen.
  painter.setClipRegion(event->region());
  painter.drawPixmap(0, 0, m_artwork.skin);
  // Without the logic there is only the skin to show. Returning here also leaves the first-paint
  // flag unset, so start-up waits for a paint that has the logic.
  if (m_dialog == nullptr) return;

  // Title.
  painter.setFont(SkinFont(13, true));
  painter.setPen(QColor(palette::kTitleText));
  painter.drawText(Q(kTitleRect), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ToDisplay(m_dialog->Title()));

  // The tab strip with the selected behaviour's tab raised, and the page's names.
  painter.drawPixmap(kTabStripRect.x, kTabStripRect.y,
                     m_artwork.tabStrips[static_cast<std::size_t>(m_dialog->RaisedTab())]);
  const auto labels = m_dialog->TabLabels();
  painter.setFont(SkinFont(TabNameEditRect(0).height - 2, true));
  for (int i = 0; i < kTabCount; ++i) {
    const CMainDlg::TabLabel& label = labels[static_cast<std::size_t>(i)];
    painter.setPen(QColor::fromRgb(label.used ? kTabTextUsed : kTabTextUnused));
    painter.drawText(Q(TabNameEditRect(i)), Qt::AlignCenter | Qt::TextSingleLine, ToDisplay(label.text));
  }

  // Battery gauge and charge icon.
  if (const std::optional<GaugeFill> fill = BatteryGaugeFill(m_dialog->ShownBatteryLevel())) {
    // An empty result paints nothing, and the skin's own gauge background stays visible.
    painter.fillRect(Q(fill->area), QColor::fromRgb(fill->color));
  }
  painter.drawPixmap(kChargeIconRect.x, kChargeIconRect.y,
                     m_dialog->ShownCharging() ? m_artwork.charging : m_artwork.notCharging);

  // The focused focus button's label.
  const Rect focused = m_dialog->FocusedLabelRect();
  if (!focused.Empty()) DrawFocusFrame(painter, Q(focused));

  // The camera views.
  PaintCameraView(painter, kVisionView, m_cameraViews[0]);
  PaintCameraView(painter, kObstacleView, m_cameraViews[1]);

  // The first paint's start-up runs once the paint is done.
  if (!m_bFirstPaintQueued) {
    // Set before queueing so that further paints cannot queue a second start-up. The queued call
    // runs from the event loop, where the logic may repaint or open dialogs without being inside
    // this paint event.
    m_bFirstPaintQueued = true;
    QMetaObject::invokeMethod(this, [this] {
      if (m_dialog != nullptr) m_dialog->OnPaint();
    }, Qt::QueuedConnection);
  }
}

void CMainWindowView::ShowCameraView(int camera, CameraViewDrawing drawing) {
  // The vision camera uses slot 0 and any other number uses slot 1. The drawing is only stored
  // here; the invalidated rectangle makes paintEvent draw it.
  const int index = camera == kVisionCamera ? 0 : 1;
  m_cameraViews[static_cast<std::size_t>(index)] = std::move(drawing);
  Invalidate(index == 0 ? kVisionView : kObstacleView);
}

// --- Mouse and closing ----------------------------------------------------------------------

void CMainWindowView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton && TitleStripHitTest(at.x(), at.y()) == HitArea::Caption) {
    // The window system is asked to do the move. If there is no native window yet or it declines,
    // the offset is kept and mouseMoveEvent moves the window by hand. Caption presses never reach
    // the logic.
    if (windowHandle() == nullptr || !windowHandle()->startSystemMove()) {
      m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    return;
  }
  if (event->button() == Qt::LeftButton && m_dialog != nullptr) m_dialog->OnLButtonDown(at.x(), at.y());
  QWidget::mousePressEvent(event);
}

void CMainWindowView::mouseMoveEvent(QMouseEvent* event) {
  if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
    // Keeps the grabbed point under the pointer. With the window at (100, 50) and a press at (130,
    // 60) the offset is (30, 10), so a pointer at (230, 160) moves the window to (200, 150).
    move(event->globalPosition().toPoint() - *m_dragOffset);
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void CMainWindowView::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing any button ends a drag by hand.
  m_dragOffset.reset();
  QWidget::mouseReleaseEvent(event);
}

// The system's close command runs the close steps; the window goes only when they end it.
void CMainWindowView::closeEvent(QCloseEvent* event) {
  // After EndDialog, or with no logic attached, there are no close steps left to run.
  if (m_result || m_dialog == nullptr) {
    event->accept();
    return;
  }
  // Refusing the event keeps the window up while OnClose runs; EndDialog later hides it.
  event->ignore();
  m_dialog->OnClose();
}

}  // namespace orvo::app::ui
