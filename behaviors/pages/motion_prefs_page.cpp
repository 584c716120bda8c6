/*
 * Edits the manual-drive speeds, motor powers and arrow direction through three copies of
 * ManualDriveSettings. m_values is the live set that the registry and Values() reach, m_defaults
 * feeds registration and the restore button, and m_work takes the edits while the sheet is open.
 * Opening the page copies m_values to m_work, the data exchange moves m_work to and from the
 * controls, and OnOK copies it back, so a cancelled sheet leaves m_values as it was.
 */
#include "behaviors/pages/motion_prefs_page.h"

#include <vector>

#include "behaviors/behavior_motion_defaults.h"
#include "app/dialog/page_table.h"

namespace orvo::app {

namespace {

using behaviors::ManualDriveSettings;

constexpr int kRestore = 1192;
constexpr int kSwapDirections = 1097;

// An edit of the page: its field, its spin and the spin's range (typing is not limited by it).
struct MotionEdit {
  int id;
  int spin;
  int ManualDriveSettings::*field;
  const char* label;
  int low;
  int high;
};

// Ids hold for one page: 1199 is the rotation speed here but the collision sensitivity on the
// behaviour's Motion page. Layout places the rows by position, so their order must match its tops.
constexpr MotionEdit kEdits[] = {
    {1199, 1200, &ManualDriveSettings::MotionAngularManual, "Using arrow buttons:", 5, 90},
    {1201, 1202, &ManualDriveSettings::MotionLinearManual, "Using arrow buttons:", 5, 50},
    {1187, 1188, &ManualDriveSettings::MotionPowerStopped, "Stopped:", 0, 100},
    {1190, 1191, &ManualDriveSettings::MotionPowerMoving, "Moving:", 20, 100},
};

const std::vector<ControlSpec>& Layout() {
  static const std::vector<ControlSpec> table = [] {
    std::vector<ControlSpec> t;
    t.push_back(Row(kStaticIds + 1, ControlKind::GroupBox, "Rotation Angular Velocity (degrees/second)",
                    Rect{8, 8, 464, 52}));
    t.push_back(Row(kStaticIds + 2, ControlKind::GroupBox, "Motion Linear Velocity (centimeters/second)",
                    Rect{8, 66, 464, 52}));
    t.push_back(Row(kStaticIds + 3, ControlKind::GroupBox, "Motor Power (percentage of full power)",
                    Rect{8, 124, 464, 78}));
    // One top per row of kEdits: 30 lies in the first box (y 8 to 60), 88 in the second (66 to
    // 118), 146 and 172 in the third (124 to 202).
    const int tops[] = {30, 88, 146, 172};
    for (int i = 0; i < 4; ++i) {
      const MotionEdit& e = kEdits[i];
      t.push_back(Row(e.id, ControlKind::Edit, e.label, Rect{180, tops[i], 50, 22}, Rect{20, tops[i] + 2, 156, 18}));
      t.push_back(Spin(e.spin, e.id, Rect{230, tops[i], 16, 22}, e.low, e.high));
    }
    t.push_back(Row(kSwapDirections, ControlKind::CheckBox,
                    "Reverse sense of forward and backward arrows when manually moving robot", Rect{8, 212, 584, 20}));
    t.push_back(Row(kRestore, ControlKind::PushButton, "Restore Factory Settings", Rect{8, 244, 170, 26}));
    return t;
  }();
  return table;
}

}  // namespace

CMotionPrefsPpg::CMotionPrefsPpg() : CPropertyPage(kTemplate, "Motion") {
  const behaviors::BehaviorMotionDefaults defaults = behaviors::GetBehaviorMotionDefaults();
  m_values.MotionPowerStopped = defaults.powerStopped;
  m_values.MotionPowerMoving = defaults.powerMoving;
  // Copied after the two powers are set, so that registration and restoring use the robot core's
  // values too.
  m_defaults = m_values;
}

void CMotionPrefsPpg::RegisterSettings(CSettingsRegistry& registry) {
  // The registry gets addresses inside m_values, and LimitReceived below gets the same ones, so a
  // limit applies to the matching setting.
  registry.RegisterInt(&m_values.MotionAngularManual, "MotionAngularManual", m_defaults.MotionAngularManual);
  registry.RegisterInt(&m_values.MotionLinearManual, "MotionLinearManual", m_defaults.MotionLinearManual);
  registry.RegisterInt(&m_values.MotionPowerStopped, "MotionPowerStopped", m_defaults.MotionPowerStopped);
  registry.RegisterInt(&m_values.MotionPowerMoving, "MotionPowerMoving", m_defaults.MotionPowerMoving);
  registry.RegisterInt(&m_values.MotionSwapDirections, "MotionSwapDirections", m_defaults.MotionSwapDirections);
  // Typing here is not held to the spin buttons' ranges; a peer's values are.
  for (const MotionEdit& e : kEdits) registry.LimitReceived(&(m_values.*e.field), e.low, e.high);
}

DialogTable CMotionPrefsPpg::Table() const { return Layout(); }
// The check box ends at 8 + 584 = 592, which needs the width of 600.
Rect CMotionPrefsPpg::PageSize() const { return Rect{0, 0, 600, 330}; }  // its long check box

void CMotionPrefsPpg::OnInitDialog() {
  // Starts from the live values at each opening, which drops edits left from a cancelled sheet.
  m_work = m_values;
  CPropertyPage::OnInitDialog();
}

void CMotionPrefsPpg::DoDataExchange(CDataExchange& dx) {
  for (const MotionEdit& e : kEdits) dx.Text(e.id, m_work.*e.field);
  dx.Check(kSwapDirections, m_work.MotionSwapDirections);
}

void CMotionPrefsPpg::OnCommand(int id) {
  if (id != kRestore) return;
  for (const MotionEdit& e : kEdits) Controls().SetText(e.id, std::to_string(m_defaults.*e.field));
  // Cleared directly, in step with the MotionSwapDirections default of 0.
  Controls().SetCheck(kSwapDirections, false);
}

// CPrefsDlg::OnOK calls this just for created pages; on a page not yet shown, m_work would not
// hold the live values.
void CMotionPrefsPpg::OnOK() { m_values = m_work; }

}  // namespace orvo::app
