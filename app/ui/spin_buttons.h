#pragma once
// The arrows of a spin control: they step the whole number of their buddy edit (the control of
// the same dialog named by the table row's `buddy`) within the row's range, as do the Up and
// Down keys in the edit. The edit itself is read-only to the keyboard.

#include <QPointer>
#include <QWidget>

#include "app/dialog/dialog_table.h"

class QLineEdit;

namespace orvo::app::ui {

class SpinButtons final : public QWidget {
 public:
  SpinButtons(const ControlSpec& spec, QWidget* parent);

  // Steps the buddy's number by `steps` times the step, kept within the range.
  void StepBy(int steps);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* Buddy();

  const int m_buddyId;
  const int m_low;
  const int m_high;
  const int m_step;
  QPointer<QWidget> m_buddy;  // the edit, once found
};

}  // namespace orvo::app::ui
