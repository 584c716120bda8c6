#pragma once
// The control host and dialog frame for tests: a model of every control of a dialog table
// (text, check, enable, show, items, selection, focus) and of the window (title, timers,
// repainted areas, minimised, ended; for a modeless dialog shown or hidden and its position),
// with a journal of every call that changes something, in order. Timers run on a virtual clock: AdvanceMs fires each timer once per elapsed period.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/dialog/control_host.h"
#include "app/dialog/modeless_frame.h"
#include "app/dialog/dialog_table.h"
#include "platform/clock.h"

namespace orvo::app::testing {

class RecordingControlHost final : public ControlHost, public ModelessFrame {
 public:
  struct Control {
    ControlKind kind = ControlKind::Edit;
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    std::vector<std::string> items;
    int selection = -1;
    int topIndex = 0;
    int color = -1;
    bool tabStop = true;
  };

  explicit RecordingControlHost(DialogTable table);

  // ControlHost
  void SetText(int id, std::string_view text) override;
  std::string GetText(int id) const override;
  void SetCheck(int id, bool checked) override;
  bool GetCheck(int id) const override;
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

  // DialogFrame
  void SetTitle(std::string_view title) override;
  void Invalidate(const Rect& area) override;
  void SetTimer(int id, int periodMs) override;
  void KillTimer(int id) override;
  void Minimize() override;
  void BringToFront() override;
  void EndDialog(int result) override;

  // ModelessFrame (a window starts hidden, at 0, 0)
  void ShowWindow(bool visible) override;
  bool IsWindowVisible() const override { return m_windowVisible; }
  void MoveTo(int x, int y) override;
  std::pair<int, int> Position() const { return m_position; }

  // Where the timers' ticks go (the dialog's OnTimer).
  void SetTimerTarget(std::function<void(int)> onTimer) { m_onTimer = std::move(onTimer); }
  // Moves the clock on by `ms`, firing each running timer at every period that ends meanwhile,
  // in time order.
  void AdvanceMs(std::uint64_t ms);
  platform::VirtualClock& Clock() { return m_clock; }

  // What a control's loss of the focus does (the view's kill-focus notification).
  void SetFocusLossAction(std::function<void(int)> action) { m_onFocusLoss = std::move(action); }

  // What a dialog end does besides being recorded (the window's destruction).
  void SetEndDialogAction(std::function<void(int)> action) { m_onEnd = std::move(action); }

  const Control* Find(int id) const;
  const std::vector<std::string>& Journal() const { return m_journal; }
  void ClearJournal() { m_journal.clear(); }
  const std::string& Title() const { return m_title; }
  const std::vector<Rect>& Invalidated() const { return m_invalidated; }
  bool IsTimerRunning(int id) const { return m_timers.count(id) != 0; }
  std::optional<int> EndResult() const { return m_endResult; }
  int MinimizeCount() const { return m_minimized; }
  int BringToFrontCount() const { return m_broughtToFront; }

 private:
  struct Timer {
    int periodMs = 0;
    std::uint64_t nextMs = 0;
  };
  Control* Lookup(int id);
  const Control* Lookup(int id) const;
  void Note(std::string entry) { m_journal.push_back(std::move(entry)); }

  std::map<int, Control> m_controls;
  mutable std::set<int> m_unknown;
  int m_focus = 0;
  std::vector<std::string> m_journal;
  std::string m_title;
  std::vector<Rect> m_invalidated;
  std::map<int, Timer> m_timers;
  platform::VirtualClock m_clock;
  std::function<void(int)> m_onTimer;
  std::function<void(int)> m_onEnd;
  std::function<void(int)> m_onFocusLoss;
  std::optional<int> m_endResult;
  int m_minimized = 0;
  int m_broughtToFront = 0;
  bool m_windowVisible = false;
  std::pair<int, int> m_position{0, 0};
};

}  // namespace orvo::app::testing
