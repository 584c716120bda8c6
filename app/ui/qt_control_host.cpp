/*
 * Lets dialog code work on Qt widgets through integer identifiers alone. Nearly every call looks
 * its widget up with Find, then tries casts to the widget kinds that support the operation; a kind
 * that does not fit is left alone or gives a neutral result. Identifiers that Find cannot resolve
 * are collected in m_unknown instead of raising an error. Signals are blocked in some calls, so
 * that filling a control does not look like a user's change.
 */
#include "app/ui/qt_control_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>

#include "app/ui/color_swatch_button.h"
#include "app/ui/display_text.h"

namespace orvo::app::ui {

QtControlHost::QtControlHost(std::map<int, QPointer<QWidget>> widgets, std::map<int, QButtonGroup*> groups)
    : m_widgets(std::move(widgets)), m_groups(std::move(groups)) {}

// The entry is a QPointer, which turns null when Qt destroys the widget, so an identifier whose
// widget has gone counts as unknown too. Recording it is why m_unknown is mutable: const getters
// come through here as well.
QWidget* QtControlHost::Find(int id) const {
  const auto found = m_widgets.find(id);
  if (found == m_widgets.end() || found->second.isNull()) {
    m_unknown.insert(id);
    return nullptr;
  }
  return found->second.data();
}

// Looks up like Find, but a miss is not recorded in m_unknown.
QWidget* QtControlHost::Widget(int id) const {
  const auto found = m_widgets.find(id);
  return found == m_widgets.end() ? nullptr : found->second.data();
}

// Climbs from the widget through its parents and returns the first one that is registered, so the
// inner line edit of an editable combo box yields the combo box's identifier. Each step scans the
// whole map, because the map is keyed by identifier.
int QtControlHost::IdOf(const QWidget* widget) const {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    for (const auto& [id, candidate] : m_widgets) {
      if (candidate.data() == widget) return id;
    }
  }
  return 0;
}

void QtControlHost::SetText(int id, std::string_view text) {
  QWidget* w = Find(id);
  const QString value = ToDisplay(text);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(value);
  } else if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) {
    // Lines of a multi-line edit end with CR LF, as the program's texts (reports) write them.
    multi->setPlainText(QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) {
      combo->setEditText(value);
    } else {
      // A fixed list can only show one of its items: the text must match a whole item, case
      // included. Without a match findText gives -1, which clears the selection.
      combo->setCurrentIndex(combo->findText(value, Qt::MatchExactly));
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(value);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(value);
  }
}

std::string QtControlHost::GetText(int id) const {
  const QWidget* w = Find(id);
  if (const auto* edit = qobject_cast<const QLineEdit*>(w)) return FromDisplay(edit->text());
  if (const auto* multi = qobject_cast<const QPlainTextEdit*>(w)) return FromDisplay(multi->toPlainText());
  if (const auto* label = qobject_cast<const QLabel*>(w)) return FromDisplay(label->text());
  if (const auto* combo = qobject_cast<const QComboBox*>(w)) return FromDisplay(combo->currentText());
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return FromDisplay(button->text());
  if (const auto* label = qobject_cast<const QLabel*>(w)) return FromDisplay(label->text());
  return {};
}

void QtControlHost::SetCheck(int id, bool checked) {
  auto* button = qobject_cast<QAbstractButton*>(Find(id));
  if (button == nullptr) return;
  // A set of radio buttons may have none checked: the group lets go while one is cleared.
  QButtonGroup* group = m_groups.count(id) != 0 ? m_groups.at(id) : nullptr;
  // An exclusive group refuses to uncheck its checked button, so setChecked(false) would have no
  // effect without this. Exclusiveness is restored straight afterwards.
  if (group != nullptr && !checked) group->setExclusive(false);
  button->setChecked(checked);
  if (group != nullptr && !checked) group->setExclusive(true);
}

namespace {
// COLORREF 0x00BBGGRR and the swatch's 0xRRGGBB are each other's byte swap; -1 stays -1.
int SwapRedBlue(int color) {
  if (color < 0) return -1;
  // Example: 0x00FF8000 has red 0x00, green 0x80 and blue 0xFF, and becomes 0x0080FF. Applying the
  // swap again gives the first value back, so SetColor and GetColor share it.
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}
}  // namespace

void QtControlHost::SetColor(int id, int colorref) {
  if (auto* swatch = dynamic_cast<ColorSwatchButton*>(Find(id))) swatch->SetColor(SwapRedBlue(colorref));
}

int QtControlHost::GetColor(int id) const {
  const auto* swatch = dynamic_cast<const ColorSwatchButton*>(Find(id));
  // A missing widget, or one that is no swatch, gives -1, the same value as a swatch whose color
  // is negative.
  return swatch != nullptr ? SwapRedBlue(swatch->Color()) : -1;
}

bool QtControlHost::GetCheck(int id) const {
  const auto* button = qobject_cast<const QAbstractButton*>(Find(id));
  return button != nullptr && button->isChecked();
}

void QtControlHost::Enable(int id, bool enabled) {
  if (QWidget* w = Find(id)) w->setEnabled(enabled);
}

bool QtControlHost::IsEnabled(int id) const {
  const QWidget* w = Find(id);
  return w != nullptr && w->isEnabled();
}

void QtControlHost::Show(int id, bool visible) {
  if (QWidget* w = Find(id)) w->setVisible(visible);
}

bool QtControlHost::IsVisible(int id) const {
  const QWidget* w = Find(id);
  // isHidden tells the widget's own state, where isVisible would also depend on its parents. A
  // control that was not hidden itself still counts as visible while its dialog is hidden.
  return w != nullptr && !w->isHidden();
}

void QtControlHost::ResetItems(int id) {
  QWidget* w = Find(id);
  if (auto* combo = qobject_cast<QComboBox*>(w)) combo->clear();
  if (auto* list = qobject_cast<QListWidget*>(w)) list->clear();
  if (auto* tabs = qobject_cast<QTabBar*>(w)) {
    // Removing the current tab makes another one current, and the tab bar would announce each such
    // change.
    const QSignalBlocker quiet(tabs);
    while (tabs->count() > 0) tabs->removeTab(0);
  }
}

int QtControlHost::AddItem(int id, std::string_view text) {
  QWidget* w = Find(id);
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    const QSignalBlocker quiet(combo);  // adding is not a change of selection
    // Qt selects the first item added to an empty combo box. Putting the old index back keeps
    // "nothing selected" (-1) as it was; the new item goes to the end, so other indexes stay
    // valid.
    const int selected = combo->currentIndex();
    combo->addItem(ToDisplay(text));
    combo->setCurrentIndex(selected);
    return combo->count() - 1;
  }
  if (auto* list = qobject_cast<QListWidget*>(w)) {
    list->addItem(ToDisplay(text));
    return list->count() - 1;
  }
  if (auto* tabs = qobject_cast<QTabBar*>(w)) {
    const QSignalBlocker quiet(tabs);
    return tabs->addTab(ToDisplay(text));
  }
  // No such widget, or one of a kind without items.
  return -1;
}

void QtControlHost::DeleteItem(int id, int index) {
  QWidget* w = Find(id);
  if (auto* combo = qobject_cast<QComboBox*>(w)) combo->removeItem(index);
  // takeItem hands the item over to the caller, so it must be deleted here. For an index out of
  // range it returns null, and deleting null does nothing.
  if (auto* list = qobject_cast<QListWidget*>(w)) delete list->takeItem(index);
}

int QtControlHost::ItemCount(int id) const {
  const QWidget* w = Find(id);
  if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->count();
  if (const auto* list = qobject_cast<const QListWidget*>(w)) return list->count();
  if (const auto* tabs = qobject_cast<const QTabBar*>(w)) return tabs->count();
  return 0;
}

std::string QtControlHost::ItemText(int id, int index) const {
  const QWidget* w = Find(id);
  if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
    // An index out of range gives an empty text for all three kinds; an empty text therefore does
    // not prove that the item exists.
    return index >= 0 && index < combo->count() ? FromDisplay(combo->itemText(index)) : std::string();
  }
  if (const auto* list = qobject_cast<const QListWidget*>(w)) {
    const QListWidgetItem* item = list->item(index);
    return item != nullptr ? FromDisplay(item->text()) : std::string();
  }
  if (const auto* tabs = qobject_cast<const QTabBar*>(w)) return FromDisplay(tabs->tabText(index));
  return {};
}

void QtControlHost::SetSelection(int id, int index) {
  QWidget* w = Find(id);
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // An index out of range clears the selection in a combo box or list, while a tab bar ignores
    // it and keeps its current tab. Only the tab bar is silenced: the other two still signal a
    // change.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  } else if (auto* list = qobject_cast<QListWidget*>(w)) {
    list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
  } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
    const QSignalBlocker quiet(tabs);  // the program's choice is no user's change
    tabs->setCurrentIndex(index);
  }
}

int QtControlHost::GetSelection(int id) const {
  const QWidget* w = Find(id);
  if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->currentIndex();
  if (const auto* list = qobject_cast<const QListWidget*>(w)) return list->currentRow();
  if (const auto* tabs = qobject_cast<const QTabBar*>(w)) return tabs->currentIndex();
  return -1;
}

void QtControlHost::SetTopIndex(int id, int index) {
  QWidget* w = Find(id);
  if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) {
    // A plain text edit scrolls by lines; the scroll bar keeps the value within its range.
    multi->verticalScrollBar()->setValue(index);
    return;
  }
  auto* list = qobject_cast<QListWidget*>(w);
  if (list == nullptr) return;
  // Scrolls without changing the selection. An index out of range has no item and is ignored.
  if (QListWidgetItem* item = list->item(index)) list->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void QtControlHost::SetFocus(int id) {
  if (id == 0) {
    // The dialog itself: the control that has the focus loses it.
    if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && IdOf(focused) != 0) {
      focused->clearFocus();
    }
    return;
  }
  if (QWidget* w = Find(id)) w->setFocus(Qt::OtherFocusReason);
}

// Gives 0 when nothing has the focus or when it lies outside this host.
int QtControlHost::GetFocus() const { return IdOf(QApplication::focusWidget()); }

void QtControlHost::Redraw(int id) {
  // repaint draws at once, where update would wait for the event loop; the change thus shows even
  // during a long step on the GUI thread.
  if (QWidget* w = Find(id)) w->repaint();
}

void QtControlHost::SetTabStop(int id, bool tabStop) {
  // Without a tab stop the control leaves the Tab order but can still take the focus by a click.
  if (QWidget* w = Find(id)) w->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

}  // namespace orvo::app::ui
