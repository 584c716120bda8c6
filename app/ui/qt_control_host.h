#pragma once
// The control host over the Qt widgets that a view built from its dialog table: each call
// finds the widget of the identifier and does what the widget's kind allows (an edit's text,
// a button's check, a combo box's or list's items ...). GUI thread.

#include <QPointer>
#include <QWidget>

#include <map>
#include <set>

#include "app/dialog/control_host.h"

class QButtonGroup;

namespace orvo::app::ui {

class QtControlHost final : public ControlHost {
 public:
  // The widgets by identifier, and the radio buttons' groups by identifier.
  QtControlHost(std::map<int, QPointer<QWidget>> widgets, std::map<int, QButtonGroup*> groups);

  void SetText(int id, std::string_view text) override;
  std::string GetText(int id) const override;
  void SetCheck(int id, bool checked) override;
  bool GetCheck(int id) const override;
  // The swatch shows 0xRRGGBB: the COLORREF's bytes are swapped on the way.
  void SetColor(int id, int colorref) override;
  int GetColor(int id) const override;
  void Enable(int id, bool enabled) override;
  bool IsEnabled(int id) const override;
  void Show(int id, bool visible) override;
  bool IsVisible(int id) const override;
  void ResetItems(int id) override;
  int AddItem(int id, std::string_view text) override;
  void DeleteItem(int id, int index) override;
  int ItemCount(int id) const override;
  std::string ItemText(int id, int index) const override;
  void SetSelection(int id, int index) override;
  int GetSelection(int id) const override;
  void SetTopIndex(int id, int index) override;
  void SetFocus(int id) override;
  int GetFocus() const override;
  void Redraw(int id) override;
  void SetTabStop(int id, bool tabStop) override;
  std::set<int> UnknownIds() const override { return m_unknown; }

  QWidget* Widget(int id) const;
  // The identifier of a widget of this host (or of a widget inside one); 0 when none.
  int IdOf(const QWidget* widget) const;

 private:
  QWidget* Find(int id) const;

  std::map<int, QPointer<QWidget>> m_widgets;
  std::map<int, QButtonGroup*> m_groups;
  mutable std::set<int> m_unknown;
};

}  // namespace orvo::app::ui
