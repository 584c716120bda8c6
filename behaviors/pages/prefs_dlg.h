#pragma once
// CPrefsDlg: the program's property sheet, free of any window toolkit. In settings mode it holds
// the settings pages; in behaviour mode (SetBehaviors) it holds the behaviour pages, points each
// at the edited record and has an extra button (4) that stores the active page into all 96
// records. The toolkit's view runs it (PropertySheetRunner) and reports the user's steps to it:
// a page shown for the first time, a change of tab, OK and the apply-all button. GUI thread.

#include <string>
#include <vector>

#include "app/dialog/property_page.h"
#include "behaviors/pages/behavior_property_page.h"

namespace orvo::app {

class CPrefsDlg;

// Shows the sheet modally; the sheet's result: kSheetOk or kSheetCancel.
class PropertySheetRunner {
 public:
  virtual ~PropertySheetRunner() = default;
  virtual int RunSheet(CPrefsDlg& sheet) = 0;
};

inline constexpr int kSheetOk = 1;
inline constexpr int kSheetCancel = 2;

class CPrefsDlg {
 public:
  static constexpr int kApplyAllButton = 4;
  static constexpr const char* kApplyAllText = "Apply This Page To All Behaviors Now";

  CPrefsDlg(std::string caption, int firstPage);

  // Behaviour mode: `records` are the set's 96 records, `index` the edited one.
  void SetBehaviors(behaviors::CBehavior* records, int index);
  void AddBehaviorPage(CBehaviorPropertyPage* page);
  void AddSettingsPage(CPropertyPage* page);

  // Runs the sheet; kSheetOk or kSheetCancel.
  int DoModal(PropertySheetRunner& runner);

  const std::string& Caption() const { return m_caption; }
  bool BehaviorMode() const { return m_pBehaviors != nullptr; }
  int PageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage& Page(int index) { return *m_pages.at(static_cast<std::size_t>(index)); }
  // The page shown first (the constructor's index, 0 when there is no such page) and later the
  // page shown.
  int ActivePage() const { return m_activePage; }
  bool AppliedToAll() const { return m_bAppliedToAll; }

  // --- What the view reports ---
  // The page's controls were built: they go to the page, and it initialises them.
  void OnPageCreated(int index, ControlHost& controls, Prompts& prompts);
  // The user asks for another page: the active one is left first; false keeps it.
  bool OnPageChanging();
  // Another page is shown (the tab-change notification).
  void OnPageChanged(int index) { m_activePage = index; }
  // OK: the active page is left, then every page that was shown takes its OK; false keeps the
  // sheet open.
  bool OnOK();
  // A button of the sheet itself (the apply-all button 4).
  void OnCommand(int id);

 private:
  void ApplyToAll();

  std::string m_caption;
  int m_activePage = 0;
  std::vector<CPropertyPage*> m_pages;
  std::vector<CBehaviorPropertyPage*> m_behaviorPages;
  behaviors::CBehavior* m_pBehaviors = nullptr;
  int m_behaviorIndex = 0;
  bool m_bAppliedToAll = false;
};

}  // namespace orvo::app
