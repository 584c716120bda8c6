/*
 * Lays out the obstacle avoidance settings of one behaviour and carries them between record,
 * members and controls. Opening the page copies the record into the members and from there into
 * the controls; the restore button sends a default record down the same way. On the way back the
 * controls fill the members, and StoreToBehavior writes those into whichever record it is given.
 * The avoid check box decides whether the other settings can be edited.
 */
#include "behaviors/pages/avoidance_page.h"

#include <vector>

#include "behaviors/pages/page_rows.h"

namespace orvo::behaviors::pages {

namespace {

constexpr int kAvoid = 1203;
// The position in this array is the value kept in m_method: 0 selects 1225, 1 selects 1226.
// Swapping the entries would change what stored records mean.
constexpr int kMethodRadios[] = {1225, 1226};  // intensity, colour
constexpr int kDetectGroup = 1227;
constexpr int kStandoffGroup = 1237;
constexpr int kTolerance = 1230;
constexpr int kToleranceLabel = 1228;
constexpr int kDistance = 1232;
constexpr int kDistanceLabel = 1229;
constexpr int kColorPercentage = 1235;
constexpr int kColorPercentageLabel = 1234;
constexpr int kRestore = 1192;

const std::vector<ControlSpec>& Layout() {
  static const std::vector<ControlSpec> table = [] {
    std::vector<ControlSpec> t;
    t.push_back(Row(kAvoid, ControlKind::CheckBox, "Avoid obstacles", Rect{12, 10, 200, 18}));
    t.push_back(Row(kDetectGroup, ControlKind::GroupBox, "Detect Obstacles By", Rect{8, 34, 464, 94}));
    t.push_back(Radio(kMethodRadios[0], "Differences in intensity", Rect{16, 52, 200, 18}, 1));
    t.push_back(Radio(kMethodRadios[1], "Differences in color", Rect{16, 72, 200, 18}, 1));
    t.push_back(Row(kToleranceLabel, ControlKind::Label, "Artifact tolerance (higher is more tolerant):",
                    Rect{16, 100, 360, 18}));
    // The spin button takes the id after its edit, here 1230 + 1 = 1231; 1233 and 1236 are taken
    // the same way.
    AddSpinEdit(t, kTolerance, kTolerance + 1, {}, {}, Rect{384, 98, 80, 20}, 10, 80);
    t.push_back(
        Row(kStandoffGroup, ControlKind::GroupBox, "Disable During Drive Toward Object or Color", Rect{8, 136, 464, 80}));
    t.push_back(Row(kDistanceLabel, ControlKind::Label, "Within this distance of Objects (centimeters):",
                    Rect{16, 158, 360, 18}));
    AddSpinEdit(t, kDistance, kDistance + 1, {}, {}, Rect{384, 156, 80, 20}, 0, 500, 10);
    t.push_back(Row(kColorPercentageLabel, ControlKind::Label,
                    "When color is this fraction of the stop percentage (%):", Rect{16, 186, 360, 18}));
    AddSpinEdit(t, kColorPercentage, kColorPercentage + 1, {}, {}, Rect{384, 184, 80, 20}, 1, 100);
    t.push_back(Row(kRestore, ControlKind::PushButton, "Restore Factory Settings", Rect{8, 262, 170, 26}));
    return t;
  }();
  return table;
}

}  // namespace

app::DialogTable CBehaviorAvoidancePrefsPpg::Table() const { return Layout(); }
app::Rect CBehaviorAvoidancePrefsPpg::PageSize() const { return kPageSize; }

// A new setting needs a line here, in DoDataExchange and in StoreToBehavior; without this one the
// page would start from the member's 0.
void CBehaviorAvoidancePrefsPpg::ReadRecord(const CBehavior& record) {
  m_avoidObstacles = record.MotionAvoidObstacles;
  m_method = record.ObstacleAvoidanceMethod;
  m_tolerance = record.ObstacleAvoidanceTolerance;
  m_standoffDistance = record.ObstacleAvoidanceStandoffDistance;
  m_standoffColorPercentage = record.ObstacleAvoidanceStandoffColorPercentage;
}

void CBehaviorAvoidancePrefsPpg::OnInitDialog() {
  // The members must be loaded before the base class initialises the page; with no record they
  // stay 0.
  if (m_pBehavior != nullptr) ReadRecord(*m_pBehavior);
  CBehaviorPropertyPage::OnInitDialog();
  UpdateControls();
}

void CBehaviorAvoidancePrefsPpg::OnCommand(int id) {
  if (id == kRestore) OnRestoreFactorySettings();
  if (id == kAvoid) UpdateControls();
}

void CBehaviorAvoidancePrefsPpg::OnRestoreFactorySettings() {
  ReadRecord(CBehavior());
  // The controls are filled first because UpdateControls reads the check box, which the defaults
  // may have changed.
  UpdateData(false);
  UpdateControls();
}

// Disabled settings keep their values and are still stored, so avoidance can be switched on again
// without re-entering them.
void CBehaviorAvoidancePrefsPpg::UpdateControls() {
  EnableControls({kDetectGroup, kStandoffGroup, kMethodRadios[0], kMethodRadios[1], kToleranceLabel, kTolerance,
                  kTolerance + 1, kDistanceLabel, kDistance, kDistance + 1, kColorPercentageLabel,
                  kColorPercentage, kColorPercentage + 1},
                 Controls().GetCheck(kAvoid));
}

void CBehaviorAvoidancePrefsPpg::DoDataExchange(app::CDataExchange& dx) {
  dx.Check(kAvoid, m_avoidObstacles);
  dx.Radio(kMethodRadios, m_method);
  dx.Text(kTolerance, m_tolerance);
  dx.Text(kDistance, m_standoffDistance);
  dx.Text(kColorPercentage, m_standoffColorPercentage);
}

void CBehaviorAvoidancePrefsPpg::StoreToBehavior(CBehavior& record) {
  record.MotionAvoidObstacles = m_avoidObstacles;
  record.ObstacleAvoidanceMethod = m_method;
  record.ObstacleAvoidanceTolerance = m_tolerance;
  record.ObstacleAvoidanceStandoffDistance = m_standoffDistance;
  record.ObstacleAvoidanceStandoffColorPercentage = m_standoffColorPercentage;
}

}  // namespace orvo::behaviors::pages
