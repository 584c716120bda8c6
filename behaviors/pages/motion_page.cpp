/*
 * Shows eleven numbers and a collision switch of one CBehavior record as dialog controls and
 * writes them back. The kEdits table ties an edit id to a record field, a label and a range, and
 * loading, exchange and storing walk it by index, so m_values[i] belongs to kEdits[i]. Values go
 * from the record into the members, through DoDataExchange to the controls and back, and then into
 * a record in StoreToBehavior. Restoring the defaults changes just the controls.
 */
#include "behaviors/pages/motion_page.h"

#include <vector>

#include "behaviors/pages/page_rows.h"

namespace orvo::behaviors::pages {

namespace {

constexpr int kRestore = 1192;
constexpr int kDetectCollisions = 1204;
constexpr int kSensitivity = 1199;
constexpr int kSensitivitySpin = 1200;

// An edit of the page: its field, its spin, label and range.
struct SpeedEdit {
  int id;
  int CBehavior::*field;
  const char* label;
  int low;
  int high;
};

// The order matters to Layout: rows 0 to 4 form the left column, 5 to 7 the linear speeds, 8 and 9
// the powers, and the sensitivity must stay last. A row's spin takes the id after its edit's, for
// example 1193 and 1194. A new row also needs a larger m_values, which has 11 slots.
constexpr SpeedEdit kEdits[] = {
    {1193, &CBehavior::MotionAngularFixed, "Fixed Distance:", 5, 90},
    {1170, &CBehavior::MotionAngularFaceColor, "Rotate Toward Color:", 5, 90},
    {1195, &CBehavior::MotionAngularDriveToColor, "Drive Toward Color:", 5, 90},
    {1172, &CBehavior::MotionAngularFaceObject, "Rotate Toward Object:", 5, 90},
    {1197, &CBehavior::MotionAngularDriveToObject, "Drive Toward Object:", 5, 90},
    {1178, &CBehavior::MotionLinearFixed, "Fixed Distance:", 5, 50},
    {1181, &CBehavior::MotionLinearDriveToColor, "Toward Color:", 5, 30},
    {1184, &CBehavior::MotionLinearDriveToObject, "Toward Object:", 5, 30},
    {1187, &CBehavior::MotionPowerStopped, "Stopped:", 0, 100},
    {1190, &CBehavior::MotionPowerMoving, "Moving:", 20, 100},
    {kSensitivity, &CBehavior::MotionDetectBumpSensitivity, "Sensitivity:", 0, 100},
};
constexpr int kEditCount = static_cast<int>(std::size(kEdits));

const std::vector<ControlSpec>& Layout() {
  static const std::vector<ControlSpec> table = [] {
    std::vector<ControlSpec> t;
    // Left column: rotation speeds; right column: linear speeds, powers, collisions.
    t.push_back(Row(kStaticIds + 1, ControlKind::GroupBox, "Rotation Speed (degrees/second)", Rect{8, 8, 230, 160}));
    t.push_back(Row(kStaticIds + 2, ControlKind::GroupBox, "Linear Speed (cm/second)", Rect{246, 8, 226, 100}));
    t.push_back(Row(kStaticIds + 3, ControlKind::GroupBox, "Motor Power (%)", Rect{246, 114, 226, 74}));
    // Stops before the last row because the sensitivity goes into the collision box below.
    for (int i = 0; i < kEditCount - 1; ++i) {
      const SpeedEdit& e = kEdits[i];
      const int column = i < 5 ? 0 : 1;
      // For i = 9 (Moving) the row is 9 - 8 = 1, so top is 134 + 26 = 160 and the edit starts at x
      // = 254 + 146 = 400.
      const int row = i < 5 ? i : (i < 8 ? i - 5 : i - 8);
      const int top = (i < 8 ? 28 : 134) + 26 * row;
      const int left = column == 0 ? 16 : 254;
      AddSpinEdit(t, e.id, e.id + 1, e.label, Rect{left, top + 2, 142, 18}, Rect{left + 146, top, 64, 20}, e.low,
                  e.high);
    }
    t.push_back(Row(kStaticIds + 4, ControlKind::GroupBox, "Collision Detection", Rect{8, 194, 464, 56}));
    t.push_back(Row(kDetectCollisions, ControlKind::CheckBox, "Enable collision detection", Rect{16, 214, 220, 18}));
    AddSpinEdit(t, kSensitivity, kSensitivitySpin, "Sensitivity:", Rect{254, 216, 142, 18}, Rect{400, 214, 64, 20},
                0, 100);
    t.push_back(Row(kRestore, ControlKind::PushButton, "Restore Factory Settings", Rect{8, 262, 170, 26}));
    return t;
  }();
  return table;
}

}  // namespace

app::DialogTable CBehaviorMotionPrefsPpg::Table() const { return Layout(); }
app::Rect CBehaviorMotionPrefsPpg::PageSize() const { return kPageSize; }

void CBehaviorMotionPrefsPpg::OnInitDialog() {
  if (const CBehavior* b = m_pBehavior) {
    for (int i = 0; i < kEditCount; ++i) m_values[i] = b->*kEdits[i].field;
    m_detectCollisions = b->MotionDetectCollisions;
  }
  CBehaviorPropertyPage::OnInitDialog();
  // Reads the check box, so it has to follow the loading of the controls.
  UpdateControls();
}

void CBehaviorMotionPrefsPpg::OnCommand(int id) {
  if (id == kRestore) OnRestoreFactorySettings();
  if (id == kDetectCollisions) UpdateControls();
}

void CBehaviorMotionPrefsPpg::OnRestoreFactorySettings() {
  const CBehavior defaults;
  for (const SpeedEdit& e : kEdits) Controls().SetText(e.id, std::to_string(defaults.*e.field));
  Controls().SetCheck(kDetectCollisions, defaults.MotionDetectCollisions != 0);
  // The box was set by code and not by a click, so the sensitivity's enabling is brought into step
  // here.
  UpdateControls();
}

void CBehaviorMotionPrefsPpg::UpdateControls() {
  EnableControls({kSensitivity, kSensitivitySpin}, Controls().GetCheck(kDetectCollisions));
}

void CBehaviorMotionPrefsPpg::DoDataExchange(app::CDataExchange& dx) {
  for (int i = 0; i < kEditCount; ++i) dx.Text(kEdits[i].id, m_values[i]);
  dx.Check(kDetectCollisions, m_detectCollisions);
}

// Writes from the members alone, so one page can fill many records; CPrefsDlg::ApplyToAll calls it
// after reading the controls.
void CBehaviorMotionPrefsPpg::StoreToBehavior(CBehavior& record) {
  for (int i = 0; i < kEditCount; ++i) record.*kEdits[i].field = m_values[i];
  record.MotionDetectCollisions = m_detectCollisions;
}

}  // namespace orvo::behaviors::pages
