/*
 * Runs a property sheet over pages it points to but does not own. DoModal hands control to the
 * runner, whose view reports back through OnPageCreated, OnPageChanging, OnOK and OnCommand. In
 * behaviour mode SetBehaviors must come before AddBehaviorPage, because a page gets its record's
 * address when it is added.
 */
#include "behaviors/pages/prefs_dlg.h"

#include <algorithm>

namespace orvo::app {

namespace {
constexpr int kBehaviorRecords = 96;
}

CPrefsDlg::CPrefsDlg(std::string caption, int firstPage) : m_caption(std::move(caption)), m_activePage(firstPage) {}

void CPrefsDlg::SetBehaviors(behaviors::CBehavior* records, int index) {
  m_pBehaviors = records;
  m_behaviorIndex = index;
}

void CPrefsDlg::AddBehaviorPage(CBehaviorPropertyPage* page) {
  page->SetBehavior(m_pBehaviors != nullptr ? &m_pBehaviors[m_behaviorIndex] : nullptr);
  // Kept in both lists: m_pages for the sheet's steps, m_behaviorPages for the type that has
  // StoreToBehavior.
  m_pages.push_back(page);
  m_behaviorPages.push_back(page);
}

void CPrefsDlg::AddSettingsPage(CPropertyPage* page) { m_pages.push_back(page); }

int CPrefsDlg::DoModal(PropertySheetRunner& runner) {
  if (m_activePage < 0 || m_activePage >= PageCount()) m_activePage = 0;
  const int result = runner.RunSheet(*this);
  if (result != kSheetOk) {
    for (CPropertyPage* page : m_pages) {
      if (page->IsCreated()) page->OnCancel();
    }
  }
  // Pages outlive the sheet (the settings pages): none keeps the closed sheet's controls.
  for (CPropertyPage* page : m_pages) page->Detach();
  return result;
}

void CPrefsDlg::OnPageCreated(int index, ControlHost& controls, Prompts& prompts) {
  CPropertyPage& page = Page(index);
  // The controls must be attached first, as the pages use them in OnInitDialog.
  page.Attach(controls, prompts);
  page.OnInitDialog();
}

bool CPrefsDlg::OnPageChanging() {
  if (m_activePage < 0 || m_activePage >= PageCount()) return true;
  return Page(m_activePage).OnKillActive();
}

bool CPrefsDlg::OnOK() {
  // Checks the active page alone; the others were checked when the user left them.
  if (!OnPageChanging()) return false;
  for (CPropertyPage* page : m_pages) {
    if (page->IsCreated()) page->OnOK();
  }
  return true;
}

void CPrefsDlg::OnCommand(int id) {
  if (id == kApplyAllButton && BehaviorMode()) ApplyToAll();
}

void CPrefsDlg::ApplyToAll() {
  if (m_activePage < 0 || m_activePage >= PageCount()) return;
  CPropertyPage* active = m_pages[static_cast<std::size_t>(m_activePage)];
  const auto found = std::find(m_behaviorPages.begin(), m_behaviorPages.end(), active);
  if (found == m_behaviorPages.end()) return;
  // A value the page refused is stored nowhere.
  if (!active->UpdateData(true)) return;
  // Changes the records at once, without waiting for OK, and includes the edited one.
  for (int i = 0; i < kBehaviorRecords; ++i) (*found)->StoreToBehavior(m_pBehaviors[i]);
  m_bAppliedToAll = true;
}

}  // namespace orvo::app
