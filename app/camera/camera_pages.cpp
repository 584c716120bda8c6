/*
 * Implements the Camera and Sight settings pages and the listing of capture devices behind the
 * first. The Camera page edits two settings sets, 0 for object recognition and 1 for obstacle
 * avoidance, through one group of controls. Opening it copies both sets to working copies, a tab
 * change stores the shown controls in one and loads the other, and OnOK commits both. Enumeration
 * fills two parallel lists, unique names and device names, from which GetCameraDevice finds the
 * device for a set. The Sight page follows the same pattern with a single working copy.
 */
#include "app/camera/camera_pages.h"

#include <algorithm>

#include "app/dialog/page_table.h"
#include "capture/video_capture.h"

namespace orvo::app {

namespace {


constexpr Rect kSettingsPageSize{0, 0, 480, 330};
constexpr Rect kCameraPageSize{0, 0, 600, 330};  // wide enough for its longest check box

// Camera page.
constexpr int kFirstCamera = 1015;
constexpr int kSpecificCamera = 1016;
constexpr int kUseButtons[] = {kFirstCamera, kSpecificCamera};
constexpr int kCameraList = 1002;
// A button's position here is the stored preset number and also picks its label, so the order
// matters although the ids are not sorted: 1008 is at position 2 and stands for 352 x 288.
constexpr int kPresetButtons[] = {1003, 1004, 1008, 1005, 1009, 1006, 1007, 1153};
// Position of the last preset button, the one that opens the width and height fields.
constexpr int kCustomPreset = 7;
constexpr int kCustomWidth = 1154;
constexpr int kCustomHeight = 1155;
constexpr int kTransmitView = 1246;
constexpr int kJpegCompress = 1267;
// The position is the stored scaling: 0 full, 1 half, 2 quarter resolution.
constexpr int kScalingButtons[] = {1264, 1265, 1266};
constexpr int kJpegQuality = 1169;
constexpr int kJpegQualitySpin = 1168;
constexpr int kJpegSmoothing = 1170;
constexpr int kJpegSmoothingSpin = 1171;
// The two labels have named ids, unlike the group boxes, because UpdateEnables greys them together
// with their fields.
constexpr int kJpegQualityLabel = kStaticIds + 10;
constexpr int kJpegSmoothingLabel = kStaticIds + 11;
constexpr int kCameraTabs = 1206;
constexpr int kUseGroup = 1;
constexpr int kPresetGroup = 2;
constexpr int kScalingGroup = 3;

const std::vector<ControlSpec>& CameraLayout() {
  static const std::vector<ControlSpec> table = [] {
    std::vector<ControlSpec> t;
    ControlSpec tabs = Row(kCameraTabs, ControlKind::TabStrip, {}, Rect{8, 4, 584, 24});
    t.push_back(tabs);
    t.push_back(Radio(kFirstCamera, "Always use first camera found", Rect{16, 36, 300, 20}, kUseGroup));
    t.push_back(Radio(kSpecificCamera, "Always use a specific camera (choose one):", Rect{16, 58, 300, 20}, kUseGroup));
    t.push_back(Row(kCameraList, ControlKind::ListBox, {}, Rect{34, 80, 260, 74}));
    t.push_back(Row(kStaticIds + 1, ControlKind::GroupBox, "Resolution", Rect{416, 32, 176, 232}));
    const char* presets[] = {"Default", "640 x 480", "352 x 288", "320 x 240", "176 x 144", "160 x 120", "80 x 60",
                             "Enter width && height:"};
    // Rows are 22 apart: the eighth button starts at 50 + 22 * 7 = 204 and ends at 224, just above
    // the width and height fields at 230.
    for (int i = 0; i < 8; ++i) {
      t.push_back(Radio(kPresetButtons[i], presets[i], Rect{424, 50 + 22 * i, 164, 20}, kPresetGroup));
    }
    t.push_back(Row(kCustomWidth, ControlKind::DigitsEdit, {}, Rect{442, 230, 56, 22}));
    t.push_back(Row(kCustomHeight, ControlKind::DigitsEdit, "x", Rect{516, 230, 56, 22}, Rect{502, 232, 12, 18}));
    t.push_back(Row(kStaticIds + 2, ControlKind::GroupBox, "Remote Control", Rect{8, 160, 400, 164}));
    t.push_back(Row(kTransmitView, ControlKind::CheckBox, "Transmit this camera's view while under remote control",
                    Rect{16, 178, 388, 20}));
    const char* scaling[] = {"Full resolution", "1/2 resolution", "1/4 resolution"};
    for (int i = 0; i < 3; ++i) {
      t.push_back(Radio(kScalingButtons[i], scaling[i], Rect{32, 200 + 20 * i, 150, 20}, kScalingGroup));
    }
    t.push_back(Row(kJpegCompress, ControlKind::CheckBox, "Use JPEG compression", Rect{32, 262, 200, 20}));
    t.push_back(Row(kJpegQualityLabel, ControlKind::Label, "Quality:", Rect{48, 290, 50, 18}));
    t.push_back(Row(kJpegQuality, ControlKind::DigitsEdit, {}, Rect{100, 288, 40, 22}));
    t.push_back(Spin(kJpegQualitySpin, kJpegQuality, Rect{140, 288, 16, 22}, 0, 100));
    t.push_back(Row(kJpegSmoothingLabel, ControlKind::Label, "Smoothing:", Rect{164, 290, 70, 18}));
    t.push_back(Row(kJpegSmoothing, ControlKind::DigitsEdit, {}, Rect{236, 288, 40, 22}));
    t.push_back(Spin(kJpegSmoothingSpin, kJpegSmoothing, Rect{276, 288, 16, 22}, 0, 100));
    return t;
  }();
  return table;
}

// Sight page.
constexpr int kDisplayMatches = 1181;
constexpr int kBestOnly = 1072;
constexpr int kWidescreen = 1047;
constexpr int kColorDisplayMatches = 1180;

const std::vector<ControlSpec>& SightLayout() {
  static const std::vector<ControlSpec> table = {
      Row(kStaticIds + 1, ControlKind::GroupBox, "Image Recognizer", Rect{8, 8, 464, 100}),
      Row(kDisplayMatches, ControlKind::CheckBox, "Display matches", Rect{20, 30, 400, 20}),
      Row(kBestOnly, ControlKind::CheckBox, "Use only best match", Rect{20, 54, 400, 20}),
      Row(kWidescreen, ControlKind::CheckBox, "Increase speed by ignoring top and bottom of image",
          Rect{20, 78, 400, 20}),
      Row(kStaticIds + 2, ControlKind::GroupBox, "Color Recognizer", Rect{8, 116, 464, 52}),
      Row(kColorDisplayMatches, ControlKind::CheckBox, "Display matches", Rect{20, 138, 400, 20}),
  };
  return table;
}

// The fields whose change needs the camera reopened.
bool CaptureChanged(const CameraSettings& a, const CameraSettings& b) {
  // The transmit and JPEG fields are left out, so changing only those does not count. A custom
  // size counts even while another preset is chosen: preset 3 on both sides with widths 400 and
  // 500 gives true.
  return a.useSpecific != b.useSpecific || a.name != b.name || a.resolutionPreset != b.resolutionPreset ||
         a.customWidth != b.customWidth || a.customHeight != b.customHeight;
}

}  // namespace

std::vector<CaptureDeviceName> ListCaptureDevices() {
  std::vector<CaptureDeviceName> devices;
  CVideoCapture capture;
  // The callback captures nothing, so the vector travels through the user pointer.
  capture.enumCaptureDevices(
      [](void* user, const char* friendlyName, const char* displayName) -> int {
        // Null names become empty strings, since a std::string must not be built from a null
        // pointer.
        static_cast<std::vector<CaptureDeviceName>*>(user)->push_back(
            {friendlyName != nullptr ? friendlyName : "", displayName != nullptr ? displayName : ""});
        return 1;
      },
      &devices);
  return devices;
}

// Without a map from the caller the page uses its own, so m_deviceMap is never null after
// construction.
CCameraPrefsPpg::CCameraPrefsPpg(CameraDeviceMap* deviceMap, CaptureDeviceLister lister)
    : CPropertyPage(kTemplate, "Camera"),
      m_deviceMap(deviceMap != nullptr ? deviceMap : &m_ownMap),
      m_lister(std::move(lister)) {
  m_sets[1].transmitView = 0;
}

void CCameraPrefsPpg::RegisterSettings(CSettingsRegistry& registry) {
  m_sets[0].Register(registry, CameraSetPrefix(0), 1);
  m_sets[1].Register(registry, CameraSetPrefix(1), 0);
}

// Gives each found device a name unique in the list and returns how many there are. Of two devices
// called Cam, the first stays Cam and the second becomes Cam #2, which is recorded in the map. If
// the second is found first next time, it is still Cam #2 and the other gets the plain name.
int CCameraPrefsPpg::EnumerateCameras() {
  m_cameraNames.clear();
  m_deviceNames.clear();
  // Compared at the end, so that the map is saved only when this run added a name.
  const std::size_t mapSize = m_deviceMap->Size();
  for (const CaptureDeviceName& device : m_lister()) {
    std::string unique;
    // The map is asked first, by device name, so a camera numbered earlier keeps its number
    // whatever the order of enumeration.
    if (auto mapped = m_deviceMap->UniqueNameOf(device.deviceName)) {
      unique = *mapped;
    } else if (std::find(m_cameraNames.begin(), m_cameraNames.end(), device.friendlyName) == m_cameraNames.end()) {
      // Free in this enumeration: a twin found first under its numbered name leaves it free.
      unique = device.friendlyName;
    } else {
      // Numbers are tested against the map, not against the cameras present, so one held by an
      // absent camera is not given away: with Cam #2 mapped, a new twin becomes Cam #3.
      for (int n = 2;; ++n) {
        unique = device.friendlyName + " #" + std::to_string(n);
        if (!m_deviceMap->DeviceOf(unique)) break;
      }
      // Added at once, so that a third twin in the same run finds this number taken. Plain names
      // are not recorded.
      m_deviceMap->Add(device.deviceName, unique);
    }
    m_cameraNames.push_back(unique);
    m_deviceNames.push_back(device.deviceName);
  }
  // With no file set, the new names live only in memory.
  if (m_deviceMap->Size() > mapSize && !m_deviceMap->File().empty()) m_deviceMap->Save();
  return static_cast<int>(m_cameraNames.size());
}

// Works on the lists of the last enumeration. With cameras A and B and a set asking for C, it
// returns A's device and puts A in fallbackName. That name stays empty when the wanted camera is
// found or no specific one is asked for, and the result is empty only when no device names are
// held.
std::string CCameraPrefsPpg::GetCameraDevice(int set, std::string* fallbackName) const {
  if (fallbackName != nullptr) fallbackName->clear();
  std::string result;
  const CameraSettings& settings = Set(set);
  if (settings.useSpecific == 1 && !settings.name.empty()) {
    const auto found = std::find(m_cameraNames.begin(), m_cameraNames.end(), settings.name);
    if (found != m_cameraNames.end()) {
      // Valid because enumeration appends to both lists together, so equal positions mean the same
      // camera.
      result = m_deviceNames[static_cast<std::size_t>(found - m_cameraNames.begin())];
    } else if (fallbackName != nullptr && !m_cameraNames.empty()) {
      *fallbackName = m_cameraNames.front();
    }
  }
  if (result.empty() && !m_deviceNames.empty()) result = m_deviceNames.front();
  return result;
}

// --- Camera page ---------------------------------------------------------------------------

void CCameraPrefsPpg::SetRemote(bool remote) {
  m_bRemote = remote;
  m_cameraNames.clear();
  // Without remote, the device names stay and GetCameraDevice can still return the first one; a
  // specific name finds no match until the name list is filled again.
  if (remote) m_deviceNames.clear();
}

DialogTable CCameraPrefsPpg::Table() const { return CameraLayout(); }
Rect CCameraPrefsPpg::PageSize() const { return kCameraPageSize; }

void CCameraPrefsPpg::OnInitDialog() {
  // In remote mode the local devices are not enumerated; the list shows whatever names the page
  // already holds.
  if (!m_bRemote) EnumerateCameras();
  ControlHost& controls = Controls();
  controls.ResetItems(kCameraTabs);
  controls.AddItem(kCameraTabs, "Object Recognition");
  controls.AddItem(kCameraTabs, "Obstacle Avoidance");
  controls.ResetItems(kCameraList);
  for (const std::string& name : m_cameraNames) controls.AddItem(kCameraList, name);
  // All editing happens on these copies, so leaving the page without OnOK keeps m_sets as they
  // were.
  m_work[0] = m_sets[0];
  m_work[1] = m_sets[1];
  // Must come before ShowTab: with -1 it stores nothing, since the controls do not yet hold either
  // set's values.
  m_shownTab = -1;
  controls.SetSelection(kCameraTabs, m_lastTab);
  ShowTab(m_lastTab);
}

// Moves values between the controls and m_shown in either direction; StoreShownTab and ShowTab
// carry them between m_shown and the working copies.
void CCameraPrefsPpg::DoDataExchange(CDataExchange& dx) {
  dx.Radio(kUseButtons, m_shown.useSpecific);
  dx.ListIndex(kCameraList, m_shown.nameIndex);
  dx.Radio(kPresetButtons, m_shown.preset);
  dx.Text(kCustomWidth, m_shown.width);
  dx.Text(kCustomHeight, m_shown.height);
  dx.Check(kTransmitView, m_shown.transmitView);
  dx.Check(kJpegCompress, m_shown.jpegCompress);
  dx.Radio(kScalingButtons, m_shown.transmitScaling);
  dx.Text(kJpegQuality, m_shown.jpegQuality);
  // Follows the read of the same field, so that it tests the value just entered.
  dx.MinMaxInt(kJpegQuality, m_shown.jpegQuality, kJpegSettingLow, kJpegSettingHigh);
  dx.Text(kJpegSmoothing, m_shown.jpegSmoothing);
  dx.MinMaxInt(kJpegSmoothing, m_shown.jpegSmoothing, kJpegSettingLow, kJpegSettingHigh);
}

// The shown tab's controls into its working copy; false when a value was refused.
bool CCameraPrefsPpg::StoreShownTab() {
  if (m_shownTab < 0) return true;
  // Leaves before the first assignment, so a refused value changes nothing in the working copy.
  if (!UpdateData(true)) return false;
  ControlHost& controls = Controls();
  CameraSettings& work = m_work[m_shownTab];
  work.useSpecific = m_shown.useSpecific;
  // The list chooses only for a specific camera: its first entry, selected for show, is no
  // choice of the first camera's name.
  if (work.useSpecific == 1 && m_shown.nameIndex >= 0 && m_shown.nameIndex < controls.ItemCount(kCameraList)) {
    work.name = controls.ItemText(kCameraList, m_shown.nameIndex);
  }
  work.resolutionPreset = m_shown.preset;
  work.customWidth = m_shown.width;
  work.customHeight = m_shown.height;
  work.transmitView = m_shown.transmitView;
  work.jpegCompress = m_shown.jpegCompress;
  work.jpegQuality = m_shown.jpegQuality;
  work.jpegSmoothing = m_shown.jpegSmoothing;
  work.transmitScaling = m_shown.transmitScaling;
  return true;
}

// Takes the shown tab's controls into its working copy, then shows `tab`'s; a refused value
// keeps the shown tab.
void CCameraPrefsPpg::ShowTab(int tab) {
  ControlHost& controls = Controls();
  if (!StoreShownTab()) {
    // The tab strip has already moved to the new tab, so its selection is put back to match the
    // controls still shown.
    controls.SetSelection(kCameraTabs, m_shownTab);
    return;
  }
  // Any tab other than 0 counts as 1, which keeps the index within the two sets.
  m_shownTab = tab == 0 ? 0 : 1;
  const CameraSettings& work = m_work[m_shownTab];
  // The values are matched to the fields of Shown by position, so their order must follow its
  // declaration. The closing -1 is the list index, worked out below.
  m_shown = Shown{work.useSpecific,  work.resolutionPreset, work.customWidth,   work.customHeight,
                  work.transmitView, work.jpegCompress,     work.jpegQuality,   work.jpegSmoothing,
                  work.transmitScaling, -1};
  int index = -1;
  if (!work.name.empty()) {
    for (int i = 0; i < controls.ItemCount(kCameraList) && index < 0; ++i) {
      if (controls.ItemText(kCameraList, i) == work.name) index = i;
    }
  }
  if (index < 0 && controls.ItemCount(kCameraList) > 0) index = 0;
  m_shown.nameIndex = index;
  // The controls must be filled first, because UpdateEnables reads the check marks from them and
  // not from m_shown.
  UpdateData(false);
  UpdateEnables();
}

void CCameraPrefsPpg::UpdateEnables() {
  ControlHost& controls = Controls();
  controls.Enable(kCameraList, controls.GetCheck(kSpecificCamera));
  const bool custom = controls.GetCheck(kPresetButtons[kCustomPreset]);
  EnableControls({kCustomWidth, kCustomHeight}, custom);
  const bool transmit = controls.GetCheck(kTransmitView);
  EnableControls({kScalingButtons[0], kScalingButtons[1], kScalingButtons[2], kJpegCompress}, transmit);
  // Both boxes must be ticked: with JPEG ticked but transmitting off, quality and smoothing stay
  // disabled.
  const bool jpeg = transmit && controls.GetCheck(kJpegCompress);
  EnableControls({kJpegQuality, kJpegQualitySpin, kJpegQualityLabel, kJpegSmoothing, kJpegSmoothingSpin,
                  kJpegSmoothingLabel},
                 jpeg);
}

// The enable states are worked out afresh from the controls, so it does not matter which one was
// used.
void CCameraPrefsPpg::OnCommand(int /*id*/) { UpdateEnables(); }

void CCameraPrefsPpg::OnSelectionChange(int id) {
  if (id != kCameraTabs) return;
  const int tab = Controls().GetSelection(kCameraTabs);
  // Skips an empty selection and the tab already shown, such as the one ShowTab selects again
  // after a refusal.
  if (tab >= 0 && tab != m_shownTab) ShowTab(tab);
}

// Returns false on a refused value. OnOK commits the working copies without reading the controls,
// so it relies on this call to have stored the shown tab.
bool CCameraPrefsPpg::OnKillActive() { return StoreShownTab(); }

void CCameraPrefsPpg::OnOK() {
  for (int set = 0; set < 2; ++set) {
    // The comparison needs the old settings, so it must come before they are overwritten.
    m_cameraSetChanged[set] = CaptureChanged(m_work[set], m_sets[set]);
    m_sets[set] = m_work[set];
  }
  // Remembered so that the page next opens on the same tab.
  if (m_shownTab >= 0) m_lastTab = m_shownTab;
}

// --- Sight page ----------------------------------------------------------------------------

DialogTable CRecognitionPrefsPpg::Table() const { return SightLayout(); }
Rect CRecognitionPrefsPpg::PageSize() const { return kSettingsPageSize; }

void CRecognitionPrefsPpg::OnInitDialog() {
  // Copied before the base initialises the page, so that controls filled there show the current
  // settings; edits stay in m_work until OnOK.
  m_work = m_settings;
  CPropertyPage::OnInitDialog();
}

void CRecognitionPrefsPpg::DoDataExchange(CDataExchange& dx) {
  dx.Check(kDisplayMatches, m_work.displayMatches);
  dx.Check(kBestOnly, m_work.rectangleBestOnly);
  dx.Check(kWidescreen, m_work.useWidescreen);
  dx.Check(kColorDisplayMatches, m_work.colorDisplayMatches);
}

void CRecognitionPrefsPpg::OnOK() { m_settings = m_work; }

}  // namespace orvo::app
