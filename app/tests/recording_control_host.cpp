/*
 * Models a dialog's controls, window and timers in memory so that dialog code can run without a
 * real window. The constructor builds one entry per row of the dialog table; the control calls
 * then find their entry through Lookup, which remembers identifiers that are not in the table.
 * Most changing calls write a journal entry before they act, so calls on unknown controls are
 * journaled too. Time passes only in AdvanceMs, which moves the virtual clock and fires the
 * timers.
 */
#include "app/tests/recording_control_host.h"

#include <algorithm>

namespace orvo::app::testing {

RecordingControlHost::RecordingControlHost(DialogTable table) {
  for (const ControlSpec& spec : table) {
    Control control;
    control.kind = spec.kind;
    // Tab name edits start hidden, every other kind visible.
    control.visible = spec.kind != ControlKind::TabNameEdit;
    control.tabStop = spec.tabStop;
    // Only these button kinds take their label as text; a control of another kind reads as empty
    // until SetText.
    if (spec.kind == ControlKind::SkinButton || spec.kind == ControlKind::ColorButton ||
        spec.kind == ControlKind::PushButton) {
      control.text = std::string(spec.label);
    }
    // emplace keeps the first entry when an identifier occurs twice in the table.
    m_controls.emplace(spec.id, std::move(control));
  }
}

// Null for an identifier outside the table, which is also added to the set that UnknownIds
// returns. Callers must handle null; they then do nothing or return a neutral value.
RecordingControlHost::Control* RecordingControlHost::Lookup(int id) {
  const auto found = m_controls.find(id);
  if (found == m_controls.end()) {
    m_unknown.insert(id);
    return nullptr;
  }
  return &found->second;
}

// Getters record unknown identifiers as well, which is why m_unknown is mutable.
const RecordingControlHost::Control* RecordingControlHost::Lookup(int id) const {
  const auto found = m_controls.find(id);
  if (found == m_controls.end()) {
    m_unknown.insert(id);
    return nullptr;
  }
  return &found->second;
}

// Unlike Lookup, leaves no trace of an unknown identifier, so a test can look without changing
// what UnknownIds reports.
const RecordingControlHost::Control* RecordingControlHost::Find(int id) const {
  const auto found = m_controls.find(id);
  return found == m_controls.end() ? nullptr : &found->second;
}

void RecordingControlHost::SetText(int id, std::string_view text) {
  Note("SetText " + std::to_string(id) + " " + std::string(text));
  if (Control* c = Lookup(id)) c->text = std::string(text);
}

std::string RecordingControlHost::GetText(int id) const {
  const Control* c = Lookup(id);
  if (c == nullptr) return {};
  // For these two kinds the text is that of the selected item, empty without a selection, and what
  // SetText stored is not returned. Indexing is in range because SetSelection, DeleteItem and
  // ResetItems keep the selection at -1 or on an existing item.
  const bool list = c->kind == ControlKind::DropListCombo || c->kind == ControlKind::ThumbnailCombo;
  if (list) return c->selection >= 0 ? c->items[static_cast<std::size_t>(c->selection)] : "";
  return c->text;
}

void RecordingControlHost::SetCheck(int id, bool checked) {
  Note("SetCheck " + std::to_string(id) + " " + (checked ? "1" : "0"));
  if (Control* c = Lookup(id)) c->checked = checked;
}

bool RecordingControlHost::GetCheck(int id) const {
  const Control* c = Lookup(id);
  return c != nullptr && c->checked;
}

void RecordingControlHost::SetColor(int id, int colorref) {
  Note("SetColor " + std::to_string(id) + " " + std::to_string(colorref));
  if (Control* c = Lookup(id)) c->color = colorref;
}

int RecordingControlHost::GetColor(int id) const {
  const Control* c = Lookup(id);
  // -1 stands both for an unknown control and for a color not set yet.
  return c != nullptr ? c->color : -1;
}

void RecordingControlHost::Enable(int id, bool enabled) {
  Note("Enable " + std::to_string(id) + " " + (enabled ? "1" : "0"));
  if (Control* c = Lookup(id)) c->enabled = enabled;
}

bool RecordingControlHost::IsEnabled(int id) const {
  const Control* c = Lookup(id);
  return c != nullptr && c->enabled;
}

void RecordingControlHost::Show(int id, bool visible) {
  Note("Show " + std::to_string(id) + " " + (visible ? "1" : "0"));
  if (Control* c = Lookup(id)) c->visible = visible;
}

bool RecordingControlHost::IsVisible(int id) const {
  const Control* c = Lookup(id);
  return c != nullptr && c->visible;
}

void RecordingControlHost::ResetItems(int id) {
  Note("ResetItems " + std::to_string(id));
  if (Control* c = Lookup(id)) {
    c->items.clear();
    c->selection = -1;
    c->topIndex = 0;
  }
}

int RecordingControlHost::AddItem(int id, std::string_view text) {
  Note("AddItem " + std::to_string(id) + " " + std::string(text));
  Control* c = Lookup(id);
  if (c == nullptr) return -1;
  c->items.emplace_back(text);
  return static_cast<int>(c->items.size()) - 1;
}

void RecordingControlHost::DeleteItem(int id, int index) {
  Note("DeleteItem " + std::to_string(id) + " " + std::to_string(index));
  Control* c = Lookup(id);
  if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return;
  c->items.erase(c->items.begin() + index);
  // The selection stays on the same item, not the same index: with item 2 selected, deleting item
  // 0 makes it 1. Deleting the selected item leaves none selected.
  if (c->selection == index) {
    c->selection = -1;
  } else if (c->selection > index) {
    --c->selection;
  }
  // Keeps the top index on an existing item, or at 0 once the list is empty.
  c->topIndex = std::min(c->topIndex, std::max(0, static_cast<int>(c->items.size()) - 1));
}

int RecordingControlHost::ItemCount(int id) const {
  const Control* c = Lookup(id);
  return c == nullptr ? 0 : static_cast<int>(c->items.size());
}

std::string RecordingControlHost::ItemText(int id, int index) const {
  const Control* c = Lookup(id);
  if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return {};
  return c->items[static_cast<std::size_t>(index)];
}

void RecordingControlHost::SetSelection(int id, int index) {
  Note("SetSelection " + std::to_string(id) + " " + std::to_string(index));
  Control* c = Lookup(id);
  if (c == nullptr) return;
  // An index outside the items clears the selection, so -1 is the way to select nothing.
  c->selection = index >= 0 && index < static_cast<int>(c->items.size()) ? index : -1;
}

int RecordingControlHost::GetSelection(int id) const {
  const Control* c = Lookup(id);
  return c == nullptr ? -1 : c->selection;
}

void RecordingControlHost::SetTopIndex(int id, int index) {
  // Not journaled, and limited only from below: an index past the last item is kept as given.
  if (Control* c = Lookup(id)) c->topIndex = std::max(0, index);
}

void RecordingControlHost::SetFocus(int id) {
  Note("SetFocus " + std::to_string(id));
  // 0 means that no control has the focus, so it is not looked up. An unknown control leaves the
  // focus where it was.
  if (id != 0 && Lookup(id) == nullptr) return;
  const int lost = m_focus;
  // Set before the loss is reported, so that the action sees the new focus in GetFocus, and a
  // SetFocus made by the action itself is not overwritten afterwards. Focusing the same control
  // again reports no loss.
  m_focus = id;
  if (lost != 0 && lost != id && m_onFocusLoss) m_onFocusLoss(lost);
}

int RecordingControlHost::GetFocus() const { return m_focus; }

void RecordingControlHost::Redraw(int id) {
  Note("Redraw " + std::to_string(id));
  // Called only to record the identifier if it is unknown.
  Lookup(id);
}

void RecordingControlHost::SetTabStop(int id, bool tabStop) {
  Note("SetTabStop " + std::to_string(id) + " " + (tabStop ? "1" : "0"));
  if (Control* c = Lookup(id)) c->tabStop = tabStop;
}

void RecordingControlHost::SetTitle(std::string_view title) {
  Note("SetTitle " + std::string(title));
  m_title = std::string(title);
}

// Areas go into their own list, not into the journal.
void RecordingControlHost::Invalidate(const Rect& area) { m_invalidated.push_back(area); }

void RecordingControlHost::SetTimer(int id, int periodMs) {
  Note("SetTimer " + std::to_string(id) + " " + std::to_string(periodMs));
  // At least 1 ms: with a period of 0 the next due time would never move on and AdvanceMs would
  // not end. Setting a running timer again replaces its period and restarts it from now.
  const int period = std::max(periodMs, 1);
  m_timers[id] = Timer{period, m_clock.NowMs() + static_cast<std::uint64_t>(period)};
}

void RecordingControlHost::KillTimer(int id) {
  Note("KillTimer " + std::to_string(id));
  m_timers.erase(id);
}

// Goes from one due time to the next instead of jumping to the end, so each callback sees the
// clock at its own tick. With periods of 100 and 250 ms started together, advancing by 300 fires
// at 100, 200, 250 and 300; a tick due exactly at the end still counts. The search starts afresh
// each round because a callback may set or kill timers.
void RecordingControlHost::AdvanceMs(std::uint64_t ms) {
  const std::uint64_t end = m_clock.NowMs() + ms;
  for (;;) {
    // The timer due first; ties go to the lower identifier.
    auto due = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
      if (it->second.nextMs <= end && (due == m_timers.end() || it->second.nextMs < due->second.nextMs)) {
        due = it;
      }
    }
    if (due == m_timers.end()) break;
    // The identifier is copied and the next due time set before the callback runs, because the
    // callback may kill this very timer and so invalidate `due`.
    const int id = due->first;
    m_clock.AdvanceMs(due->second.nextMs - m_clock.NowMs());
    due->second.nextMs += static_cast<std::uint64_t>(due->second.periodMs);
    if (m_onTimer) m_onTimer(id);
  }
  // Covers the rest of the time after the last tick, or all of it when no timer was due.
  m_clock.AdvanceMs(end - m_clock.NowMs());
}

void RecordingControlHost::Minimize() {
  Note("Minimize");
  ++m_minimized;
}

void RecordingControlHost::BringToFront() {
  Note("BringToFront");
  ++m_broughtToFront;
}

void RecordingControlHost::EndDialog(int result) {
  Note("EndDialog " + std::to_string(result));
  // Recorded before the action runs, so the action can already read EndResult. A second call
  // overwrites the result.
  m_endResult = result;
  if (m_onEnd) m_onEnd(result);
}

void RecordingControlHost::ShowWindow(bool visible) {
  Note(visible ? "ShowWindow 1" : "ShowWindow 0");
  m_windowVisible = visible;
}

void RecordingControlHost::MoveTo(int x, int y) {
  Note("MoveTo " + std::to_string(x) + " " + std::to_string(y));
  m_position = {x, y};
}

}  // namespace orvo::app::testing
