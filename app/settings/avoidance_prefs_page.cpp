/*
 * Keeps four trapezoid corners as fractions of the image width and lets the user drag them as
 * pixel columns. Loaded settings arrive in m_values, where ApplyCalibration repairs them and
 * passes them to the detector. Opening the page copies them to m_work, Adjust converts that copy
 * to columns for the dialog and back, and OnOK alone returns it to m_values. The factory values
 * are shared by all pages and must be read from the detector before RegisterSettings offers them
 * as defaults.
 */
#include "app/settings/avoidance_prefs_page.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/images/image_file.h"
#include "app/dialog/page_table.h"
#include "vision/obstacle_detector.h"

namespace orvo::app {

namespace {


// The order J0, J1, K0, K1 is shared by m_values, m_work, g_factory and the detector's calibration
// arguments.
constexpr const char* kKeys[4] = {"AvoidanceJ0", "AvoidanceJ1", "AvoidanceK0", "AvoidanceK1"};
// Corner order of the dialog (top left, top right, bottom right, bottom left) as value indices.
constexpr int kCornerValue[4] = {0, 2, 3, 1};
// These index the dialog's corner order, not the settings: kTopRight is 1, but its value is K0 at
// index 2.
constexpr int kTopLeft = 0;
constexpr int kTopRight = 1;
constexpr int kBottomRight = 2;
constexpr int kBottomLeft = 3;

bool g_factoryRead = false;
// In force until a detector has been read.
double g_factory[4] = {0.265625, 0.140625, 0.71875, 0.890625};

// Reads once, because ApplyCalibration later changes the detector and a second reading would take
// the user's calibration for the factory one. A null detector leaves the flag unset, so a later
// page can still read.
void ReadFactory(vision::ObstacleDetector* detector) {
  if (g_factoryRead || detector == nullptr) return;
  detector->GetCalibration(&g_factory[0], &g_factory[1], &g_factory[2], &g_factory[3]);
  g_factoryRead = true;
}

const std::vector<ControlSpec>& Layout() {
  static const std::vector<ControlSpec> table = {
      Row(kStaticIds + 1, ControlKind::Label,
          "Click one of the buttons below to adjust the calibration or capture a new calibration image.",
          Rect{16, 16, 448, 40}),
      Row(CAvoidancePrefsPpg::kCapture, ControlKind::PushButton, "Capture New Calibration Image...",
          Rect{16, 64, 220, 26}),
      Row(CAvoidancePrefsPpg::kAdjust, ControlKind::PushButton, "Adjust Calibration...", Rect{246, 64, 180, 26}),
  };
  return table;
}

}  // namespace

void LoadCalibrationImage(const std::string& programFolder, CDib24Bitmap& image) {
  // Adjust divides by the width less one, so a picture one pixel wide would give a division by
  // zero.
  if (!LoadImageFile(&image, programFolder + kCalibrationImageFile, true, nullptr) || image.Width() < 2) {
    image.Create(320, 240);
  }
}

// --- Adjustment dialog ---------------------------------------------------------------------

CAdjustCalibrationDlg::CAdjustCalibrationDlg(const CDib24Bitmap& image, const int current[4], const int factory[4])
    : m_image(image), m_imageRect{0, 0, image.Width(), image.Height()} {
  // The columns are copied, but the image is held by reference and must outlive the dialog.
  std::memcpy(m_current, current, sizeof m_current);
  std::memcpy(m_factory, factory, sizeof m_factory);
}

// The half of the image picks the edge, the nearer column picks the corner, and that corner then
// goes to the click. With top corners at columns 84 and 229, a click at column 100 in the upper
// half lies 16 and 129 away, so the top left one is taken.
bool CAdjustCalibrationDlg::OnLButtonDown(int x, int y) {
  const int column = x - m_imageRect.x;
  const auto nearer = [column, this](int a, int b, bool tieToA) {
    const int da = std::abs(column - m_current[a]);
    const int db = std::abs(column - m_current[b]);
    return da < db || (da == db && tieToA) ? a : b;
  };
  // At equal distances the lower edge gives its left corner and the upper edge its right one.
  if (y >= m_imageRect.y + m_imageRect.height / 2) {
    m_dragged = nearer(kBottomLeft, kBottomRight, true);
  } else {
    m_dragged = nearer(kTopRight, kTopLeft, true);
  }
  return MoveTo(x);
}

bool CAdjustCalibrationDlg::OnMouseMove(int x) { return m_dragged >= 0 && MoveTo(x); }

// A corner stops one column short of its neighbour on the same edge: with the top right at 229,
// dragging the top left to 300 leaves it at 228. The image limit is applied last, so the result
// lies between 0 and width - 1 and its fraction between 0 and 1.
bool CAdjustCalibrationDlg::MoveTo(int mouseX) {
  int x = mouseX - m_imageRect.x;
  switch (m_dragged) {
    case kTopLeft: x = std::min(x, m_current[kTopRight] - 1); break;
    case kTopRight: x = std::max(x, m_current[kTopLeft] + 1); break;
    case kBottomRight: x = std::max(x, m_current[kBottomLeft] + 1); break;
    case kBottomLeft: x = std::min(x, m_current[kBottomRight] - 1); break;
    default: return false;
  }
  x = std::max(0, std::min(x, m_image.Width() - 1));
  if (x == m_current[m_dragged]) return false;
  m_current[m_dragged] = x;
  return true;
}

// Changes the dialog's columns only; the page's m_work follows if the dialog ends with OK.
void CAdjustCalibrationDlg::OnRestoreFactory() { std::memcpy(m_current, m_factory, sizeof m_current); }

// --- Page ----------------------------------------------------------------------------------

CAvoidancePrefsPpg::CAvoidancePrefsPpg(vision::ObstacleDetector* detector) : CPropertyPage(kTemplate, "Obstacle Avoidance") {
  // Must precede the FactoryValues calls, as a first reading replaces the built-in numbers they
  // copy.
  ReadFactory(detector);
  m_env.detector = detector;
  FactoryValues(m_values);
  FactoryValues(m_work);
}

// An environment without a detector keeps the one already known.
void CAvoidancePrefsPpg::SetEnvironment(Environment environment) {
  if (environment.detector == nullptr) environment.detector = m_env.detector;
  m_env = std::move(environment);
}

void CAvoidancePrefsPpg::FactoryValues(double out[4]) { std::memcpy(out, g_factory, sizeof g_factory); }

void CAvoidancePrefsPpg::RegisterSettings(CSettingsRegistry& registry) {
  for (int i = 0; i < 4; ++i) registry.RegisterDouble(&m_values[i], kKeys[i], g_factory[i]);
}

double CAvoidancePrefsPpg::Value(int corner) const { return m_values[corner]; }

void CAvoidancePrefsPpg::ApplyCalibration() {
  for (int i = 0; i < 4; ++i) {
    // NaN passes both range comparisons unnoticed, hence the isfinite test. Each value is judged
    // alone, so one bad number does not cost the other three.
    if (!std::isfinite(m_values[i]) || m_values[i] < 0.0 || m_values[i] > 1.0) m_values[i] = g_factory[i];
  }
  if (m_env.detector != nullptr) m_env.detector->SetCalibration(m_values[0], m_values[1], m_values[2], m_values[3]);
}

// The picture is released so that one from the local folder is not taken for the robot's, or the
// reverse.
void CAvoidancePrefsPpg::SetRemote(bool remote) {
  m_bRemote = remote;
  m_calibrationFrame.Release();
}

DialogTable CAvoidancePrefsPpg::Table() const { return Layout(); }
Rect CAvoidancePrefsPpg::PageSize() const { return Rect{0, 0, 480, 330}; }

void CAvoidancePrefsPpg::OnInitDialog() {
  std::memcpy(m_work, m_values, sizeof m_work);
  m_bCaptured = false;
  Controls().Enable(kCapture, !m_bRemote);
  // A remote robot's picture is not fetched here but in Adjust, when it is needed.
  if (!m_bRemote) LoadCalibrationImage(m_env.programFolder, m_calibrationFrame);
}

void CAvoidancePrefsPpg::OnCommand(int id) {
  if (id == kCapture) {
    // This only asks for a frame; it arrives later in OnCalibrationFrame, which opens the
    // adjustment.
    if (!m_env.requestFrame || !m_env.requestFrame()) Prompter().Notify(kNoCameraText);
  } else if (id == kAdjust) {
    Adjust();
  }
}

void CAvoidancePrefsPpg::OnCalibrationFrame(const CDib24Bitmap& frame) {
  if (!IsCreated() || frame.Width() < 2) return;  // the page has closed: the frame is dropped
  m_calibrationFrame.Copy(frame);
  // Set before the dialog runs, so OnOK saves the new picture even when the adjustment was
  // cancelled.
  m_bCaptured = true;
  Adjust();
}

void CAvoidancePrefsPpg::Adjust() {
  if (m_bRemote && (!m_env.downloadImage || !m_env.downloadImage(m_calibrationFrame))) return;
  if (m_calibrationFrame.Width() < 2) LoadCalibrationImage(m_env.programFolder, m_calibrationFrame);
  // Columns run from 0 to n. In a picture 320 wide n is 319, so a J0 of 0.265625 becomes column
  // 84, the fraction being cut off, and an accepted column 84 returns as 84 / 319, about 0.263323.
  const int n = m_calibrationFrame.Width() - 1;
  int current[4];
  int factory[4];
  for (int corner = 0; corner < 4; ++corner) {
    current[corner] = static_cast<int>(m_work[kCornerValue[corner]] * n);
    factory[corner] = static_cast<int>(g_factory[kCornerValue[corner]] * n);
  }
  CAdjustCalibrationDlg dialog(m_calibrationFrame, current, factory);
  if (!m_env.runAdjust || !m_env.runAdjust(dialog)) return;
  for (int corner = 0; corner < 4; ++corner) {
    m_work[kCornerValue[corner]] = static_cast<double>(dialog.Corner(corner)) / n;
  }
}

void CAvoidancePrefsPpg::OnOK() {
  if (m_bCaptured && !m_bRemote) {
    // The frame has to be written before the release below empties it.
    SaveImageFile(m_calibrationFrame, kImageBmp, m_env.programFolder + kCalibrationImageFile, 0, 0, false,
                  &Prompter());
  }
  m_bCaptured = false;
  m_calibrationFrame.Release();
  std::memcpy(m_values, m_work, sizeof m_values);
  // A client's values are the robot's: its own detector keeps its calibration.
  if (!m_bRemote) ApplyCalibration();
}

// m_work needs no reset: OnInitDialog copies it afresh from m_values.
void CAvoidancePrefsPpg::OnCancel() {
  m_bCaptured = false;
  m_calibrationFrame.Release();
}

}  // namespace orvo::app
