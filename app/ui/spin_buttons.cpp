/*
 * Steps a whole number kept as text in a sibling line edit. The arrow clicks and the Up and Down
 * keys both end in StepBy, which reads the text, adds the step, clamps the result and writes it
 * back. The edit is found by its object name, and a failed search is repeated at the next step, so
 * it may be created after this widget.
 */
#include "app/ui/spin_buttons.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvo::app::ui {

SpinButtons::SpinButtons(const ControlSpec& spec, QWidget* parent)
    : QWidget(parent), m_buddyId(spec.buddy), m_low(spec.low), m_high(spec.high), m_step(std::max(1, spec.step)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const bool up : {true, false}) {
    auto* arrow = new QToolButton(this);
    arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    arrow->setObjectName(up ? QStringLiteral("up") : QStringLiteral("down"));
    connect(arrow, &QToolButton::clicked, this, [this, up] { StepBy(up ? 1 : -1); });
    layout->addWidget(arrow);
  }
  Buddy();  // the Up and Down keys in the edit step it too
}

QLineEdit* SpinButtons::Buddy() {
  // The guarded pointer turns null when the edit is destroyed, so a later call searches again and
  // installs the filter on the new edit.
  if (m_buddy.isNull() && parentWidget() != nullptr) {
    m_buddy = parentWidget()->findChild<QLineEdit*>(QStringLiteral("control-%1").arg(m_buddyId));
    if (!m_buddy.isNull()) m_buddy->installEventFilter(this);
  }
  return qobject_cast<QLineEdit*>(m_buddy.data());
}

void SpinButtons::StepBy(int steps) {
  QLineEdit* edit = Buddy();
  if (edit == nullptr) return;
  bool ok = false;
  const int value = edit->text().trimmed().toInt(&ok);
  // With step 5 and range 0 to 100, 98 stepped up gives 103 and is stored as 100. Text that is no
  // whole number becomes the low end, whatever the direction. The wide type keeps the sum from
  // overflowing before the clamp.
  const long long next = ok ? static_cast<long long>(value) + static_cast<long long>(steps) * m_step : m_low;
  edit->setText(QString::number(std::clamp<long long>(next, m_low, m_high)));
}

bool SpinButtons::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_buddy.data() && event->type() == QEvent::KeyPress && isEnabled()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      StepBy(key == Qt::Key_Up ? 1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace orvo::app::ui
