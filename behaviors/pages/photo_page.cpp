/*
 * Edits the photo settings of one CBehavior record: the file format, the JPEG quality and
 * smoothing, and the capture size with its sequence number. OnInitDialog copies the record into
 * the members, DoDataExchange moves them to and from the controls, and StoreToBehavior writes them
 * to a record. The size and sequence part is delegated to CaptureSizeValues and its helper
 * functions, which this page calls at each of these steps. UpdateControls runs after loading and
 * after relevant clicks to match the enabling to the checks.
 */
#include "behaviors/pages/photo_page.h"

#include <algorithm>
#include <vector>

#include "behaviors/pages/page_rows.h"

namespace orvo::behaviors::pages {

namespace {

// The position in this array is the stored PhotoFormat, so the order must stay: 1034 is at index
// 3, and choosing .jpg stores 3. The ids skip 1033.
constexpr int kFormatRadios[] = {1030, 1031, 1032, 1034};  // .bmp, .tif, .png, .jpg
constexpr int kJpg = 1034;
constexpr int kQualityLabel = 1173;
constexpr int kQuality = 1169;
constexpr int kQualitySpin = 1168;
constexpr int kSmoothingLabel = 1174;
constexpr int kSmoothing = 1170;
constexpr int kSmoothingSpin = 1171;

const std::vector<ControlSpec>& Layout() {
  static const std::vector<ControlSpec> table = [] {
    std::vector<ControlSpec> t;
    t.push_back(Row(kStaticIds + 2, ControlKind::GroupBox, "Format", Rect{8, 8, 180, 206}));
    constexpr const char* kFormats[] = {".bmp", ".tif", ".png", ".jpg"};
    for (int i = 0; i < 4; ++i) t.push_back(Radio(kFormatRadios[i], kFormats[i], Rect{16, 26 + 20 * i, 80, 18}, 1));
    // The label is a control of its own, with an id, so that UpdateControls can grey it together
    // with its edit; AddSpinEdit below therefore gets no label.
    t.push_back(Row(kQualityLabel, ControlKind::Label, "Quality:", Rect{20, 112, 76, 18}));
    AddSpinEdit(t, kQuality, kQualitySpin, {}, {}, Rect{98, 110, 80, 20}, 0, 100);
    t.push_back(Row(kSmoothingLabel, ControlKind::Label, "Smoothing:", Rect{20, 138, 76, 18}));
    AddSpinEdit(t, kSmoothing, kSmoothingSpin, {}, {}, Rect{98, 136, 80, 20}, 0, 100);
    AddCaptureSizeControls(t, 196, 8, 8, 222, "Add a sequence number to each photo");
    return t;
  }();
  return table;
}

}  // namespace

app::DialogTable CPhotoPrefsPpg::Table() const { return Layout(); }
app::Rect CPhotoPrefsPpg::PageSize() const { return kPageSize; }

void CPhotoPrefsPpg::OnInitDialog() {
  if (const CBehavior* b = m_pBehavior) {
    m_format = b->PhotoFormat;
    m_quality = b->PhotoJpgQuality;
    m_smoothing = b->PhotoJpgSmoothing;
    m_size = CaptureSizeValues::FromRecord(b->PhotoResolution, b->PhotoHorizontalResolution,
                                           b->PhotoVerticalResolution, b->PhotoAutoSequence, b->PhotoSequence);
  }
  CBehaviorPropertyPage::OnInitDialog();
  UpdateControls();
}

void CPhotoPrefsPpg::OnCommand(int id) {
  // A click on a format or capture-size control can change what is enabled; other ids are ignored.
  if (std::find(std::begin(kFormatRadios), std::end(kFormatRadios), id) != std::end(kFormatRadios) ||
      IsCaptureSizeCommand(id)) {
    UpdateControls();
  }
}

void CPhotoPrefsPpg::UpdateControls() {
  // Greys quality and smoothing unless .jpg is checked. Their values are still exchanged and
  // stored for the other formats.
  EnableControls({kQualityLabel, kQuality, kQualitySpin, kSmoothingLabel, kSmoothing, kSmoothingSpin},
                 Controls().GetCheck(kJpg));
  UpdateCaptureSizeControls(Controls());
}

void CPhotoPrefsPpg::DoDataExchange(app::CDataExchange& dx) {
  dx.Radio(kFormatRadios, m_format);
  dx.Text(kQuality, m_quality);
  dx.Text(kSmoothing, m_smoothing);
  m_size.Exchange(dx);
}

void CPhotoPrefsPpg::StoreToBehavior(CBehavior& record) {
  record.PhotoFormat = m_format;
  record.PhotoJpgQuality = m_quality;
  record.PhotoJpgSmoothing = m_smoothing;
  // Takes the five fields in the same order as FromRecord in OnInitDialog; keep the two calls in
  // step.
  m_size.Store(record.PhotoResolution, record.PhotoHorizontalResolution, record.PhotoVerticalResolution,
               record.PhotoAutoSequence, record.PhotoSequence);
}

}  // namespace orvo::behaviors::pages
