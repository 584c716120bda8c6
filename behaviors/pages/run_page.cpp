/*
 * Edits whether a behaviour may run again and its holdoff in seconds. The record is copied to the
 * members when the page opens, DoDataExchange links them to the controls, and StoreToBehavior
 * writes them back. The holdoff can be edited just while the check box is set.
 */
#include "behaviors/pages/run_page.h"

#include <vector>

#include "behaviors/pages/page_rows.h"

namespace orvo::behaviors::pages {

namespace {

constexpr int kAllowRerun = 1221;
constexpr int kHoldoff = 1222;
constexpr int kHoldoffLabel = 1223;

const std::vector<ControlSpec>& Layout() {
  static const std::vector<ControlSpec> table = {
      Row(kAllowRerun, ControlKind::CheckBox, "Let behavior run more than once", Rect{12, 16, 300, 18}),
      Row(kHoldoffLabel, ControlKind::Label, "Prevent restarting for (seconds):", Rect{30, 44, 200, 18}),
      Row(kHoldoff, ControlKind::DigitsEdit, {}, Rect{236, 42, 70, 20}),
  };
  return table;
}

}  // namespace

app::DialogTable CBehaviorRunPrefsPpg::Table() const { return Layout(); }
app::Rect CBehaviorRunPrefsPpg::PageSize() const { return kPageSize; }

void CBehaviorRunPrefsPpg::OnInitDialog() {
  if (m_pBehavior != nullptr) {
    m_allowRerun = m_pBehavior->AllowRerun;
    m_holdoff = m_pBehavior->Holdoff;
  }
  CBehaviorPropertyPage::OnInitDialog();
  // Comes after the base call because it reads the check box, which must already show
  // m_allowRerun.
  UpdateControls();
}

void CBehaviorRunPrefsPpg::OnCommand(int id) {
  if (id == kAllowRerun) UpdateControls();
}

void CBehaviorRunPrefsPpg::UpdateControls() {
  EnableControls({kHoldoffLabel, kHoldoff}, Controls().GetCheck(kAllowRerun));
}

void CBehaviorRunPrefsPpg::DoDataExchange(app::CDataExchange& dx) {
  dx.Check(kAllowRerun, m_allowRerun);
  dx.Text(kHoldoff, m_holdoff);
}

void CBehaviorRunPrefsPpg::StoreToBehavior(CBehavior& record) {
  record.AllowRerun = m_allowRerun;
  // Stored even when rerunning is off, so the number is still there when the box is checked again.
  record.Holdoff = m_holdoff;
}

}  // namespace orvo::behaviors::pages
