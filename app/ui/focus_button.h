#pragma once
// CFocusButton: a small check box, radio button or lamp placed over the skin's picture of its
// label. It reports gaining and losing the keyboard focus to the main window, which draws the
// focus frame around the label.

#include <QAbstractButton>

#include <functional>

#include "app/dialog/dialog_table.h"

namespace orvo::app::ui {

class CFocusButton final : public QAbstractButton {
 public:
  // `kind`: FocusCheck, FocusRadio or FocusToggle.
  CFocusButton(int id, ControlKind kind, QWidget* parent);

  // Where the focus notifications go: (identifier, kNmSetFocus or kNmKillFocus).
  void SetFocusHandler(std::function<void(int, int)> handler) { m_onFocus = std::move(handler); }

  int Id() const { return m_id; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  const int m_id;
  const ControlKind m_kind;
  std::function<void(int, int)> m_onFocus;
};

}  // namespace orvo::app::ui
