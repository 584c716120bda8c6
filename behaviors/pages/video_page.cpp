/*
 * Moves one record's video settings into the page's controls and back. OnInitDialog copies the
 * record into members, fills the two lists and selects the matching entries; DoDataExchange
 * carries values between members and controls; StoreToBehavior writes the members to a record. The
 * lists work by index, so m_compressors and kFrameRates must keep the order in which their items
 * were added. The chosen compressor's capabilities decide which check boxes and edits can be used.
 */
#include "behaviors/pages/video_page.h"

#include <vector>

#include "behaviors/pages/page_rows.h"
#include "capture/video_capture.h"

namespace orvo::behaviors::pages {

namespace {

constexpr int kFrameRate = 1211;
constexpr int kCompressor = 1212;
constexpr int kSetDataRate = 1213;
constexpr int kDataRate = 1214;
constexpr int kSetQuality = 1216;
constexpr int kQuality = 1169;
constexpr int kQualitySpin = 1168;
constexpr int kSetKeyframeRate = 1218;
constexpr int kKeyframeRate = 1219;

struct FrameRate {
  const char* text;
  int value;
};
// The position here is also the list index: a record with 15 selects item 5, and item 5 is stored
// as 15. Entry 0 is the fallback in both directions, so Default must stay first.
constexpr FrameRate kFrameRates[] = {{"Default", -1}, {"1", 1},   {"2", 2},  {"5", 5},
                                     {"10", 10},      {"15", 15}, {"30", 30}};

// The table is built on the first call and shared by later ones, so the reference stays valid.
const std::vector<ControlSpec>& Layout() {
  static const std::vector<ControlSpec> table = [] {
    std::vector<ControlSpec> t;
    ControlSpec rate = Row(kFrameRate, ControlKind::DropListCombo, "Frames per second:", Rect{130, 8, 80, 24},
                           Rect{8, 12, 118, 18});
    rate.dropHeight = 160;
    t.push_back(rate);
    t.push_back(Row(kStaticIds + 2, ControlKind::GroupBox, "Compression", Rect{8, 40, 464, 116}));
    ControlSpec type = Row(kCompressor, ControlKind::DropListCombo, "Type:", Rect{60, 58, 400, 24},
                           Rect{16, 62, 40, 18});
    type.dropHeight = 160;
    t.push_back(type);
    t.push_back(Row(kSetDataRate, ControlKind::CheckBox, "Data rate (KBytes/second):", Rect{16, 88, 220, 18}));
    t.push_back(Row(kDataRate, ControlKind::DigitsEdit, {}, Rect{244, 86, 80, 20}));
    t.push_back(Row(kSetQuality, ControlKind::CheckBox, "Quality (% of full quality):", Rect{16, 110, 220, 18}));
    AddSpinEdit(t, kQuality, kQualitySpin, {}, {}, Rect{244, 108, 80, 20}, 0, 100);
    t.push_back(Row(kSetKeyframeRate, ControlKind::CheckBox, "Key frame spacing (frames):", Rect{16, 132, 220, 18}));
    t.push_back(Row(kKeyframeRate, ControlKind::DigitsEdit, {}, Rect{244, 130, 80, 20}));
    AddCaptureSizeControls(t, 8, 164, 8, 378, "Add a sequence number to each video");
    return t;
  }();
  return table;
}

// A plain function pointer can't hold the page, so the page travels through `user`, which must be
// the CVideoPrefsPpg pointer given to the enumeration.
int CompressorCallback(void* user, const char* name, long capabilities, long keyFrameRate, long pFramesPerKey,
                       int quality) {
  static_cast<CVideoPrefsPpg*>(user)->AddCompressor(name, static_cast<int>(capabilities),
                                                    static_cast<int>(keyFrameRate), static_cast<int>(pFramesPerKey),
                                                    quality);
  return 1;
}

}  // namespace

void EnumerateLocalCompressors(CVideoPrefsPpg& page) {
  CVideoCapture capture;
  capture.enumVideoCompressors(&CompressorCallback, &page);
}

CVideoPrefsPpg::CVideoPrefsPpg(CompressorSource compressors)
    : CBehaviorPropertyPage(300, "Video"), m_source(std::move(compressors)) {
  // Ensures that m_source can be called, since OnInitDialog calls it without a check.
  if (!m_source) m_source = &EnumerateLocalCompressors;
}

app::DialogTable CVideoPrefsPpg::Table() const { return Layout(); }
app::Rect CVideoPrefsPpg::PageSize() const { return Rect{0, 0, 480, 450}; }

// Resets the list to the single "None" entry whichever mode is set, so call it before
// AddCompressor; entries added earlier are lost.
void CVideoPrefsPpg::SetRemote(bool remote) {
  m_bRemote = remote;
  m_compressors.assign(1, VideoCompressorInfo{});
}

void CVideoPrefsPpg::AddCompressor(const std::string& name, int capabilities, int keyFrameRate, int pFramesPerKey,
                                   int quality) {
  m_compressors.push_back(VideoCompressorInfo{name, capabilities, keyFrameRate, pFramesPerKey, quality});
}

void CVideoPrefsPpg::OnInitDialog() {
  // Without a record the members keep the values they already have.
  if (const CBehavior* b = m_pBehavior) {
    m_framesPerSecond = b->VideoFramesPerSecond;
    m_compressor = b->VideoCompressor;
    m_setDataRate = b->VideoSetDataRate;
    m_dataRate = b->VideoDataRate;
    m_setQuality = b->VideoSetQuality;
    m_quality = b->VideoQuality;
    m_setKeyframeRate = b->VideoSetKeyframeRate;
    m_keyframeRate = b->VideoKeyframeRate;
    m_size = CaptureSizeValues::FromRecord(b->VideoResolution, b->VideoHorizontalResolution,
                                           b->VideoVerticalResolution, b->VideoAutoSequence, b->VideoSequence);
  }
  CBehaviorPropertyPage::OnInitDialog();

  app::ControlHost& controls = Controls();
  // Local compressors are collected afresh at each initialisation, starting from "None", so they
  // don't pile up. A remote list is left as the caller filled it.
  if (!m_bRemote) {
    m_compressors.assign(1, VideoCompressorInfo{});
    m_source(*this);
  }
  if (m_compressors.empty()) m_compressors.assign(1, VideoCompressorInfo{});
  controls.ResetItems(kCompressor);
  int selected = 0;
  for (std::size_t i = 0; i < m_compressors.size(); ++i) {
    controls.AddItem(kCompressor, m_compressors[i].name);
    // The first match wins if a name occurs twice. The search skips "None", so 0 also means that
    // the record's compressor isn't in the list.
    if (selected == 0 && i > 0 && m_compressors[i].name == m_compressor) selected = static_cast<int>(i);
  }
  controls.SetSelection(kCompressor, selected);

  controls.ResetItems(kFrameRate);
  int rate = 0;
  for (std::size_t i = 0; i < std::size(kFrameRates); ++i) {
    controls.AddItem(kFrameRate, kFrameRates[i].text);
    // A rate missing from the table, such as 25, leaves index 0 and shows as Default.
    if (kFrameRates[i].value == m_framesPerSecond) rate = static_cast<int>(i);
  }
  controls.SetSelection(kFrameRate, rate);

  UpdateCaptureSizeControls(controls);
  // The record's values stay only if its compressor was found; otherwise the settings of "None"
  // replace them in the controls.
  ApplyCompressorRule(selected > 0);
}

void CVideoPrefsPpg::OnCommand(int id) {
  if (IsCaptureSizeCommand(id)) UpdateCaptureSizeControls(Controls());
  if (id == kSetDataRate || id == kSetQuality || id == kSetKeyframeRate) UpdateControls();
}

// Another compressor was picked, so values meant for the previous one give way to the new one's
// defaults.
void CVideoPrefsPpg::OnSelectionChange(int id) {
  if (id == kCompressor) ApplyCompressorRule(false);
}

void CVideoPrefsPpg::ApplyCompressorRule(bool keepValues) {
  app::ControlHost& controls = Controls();
  const int index = controls.GetSelection(kCompressor);
  const VideoCompressorInfo none;
  // An index outside the list, such as no selection, falls back to `none`, whose capabilities of 0
  // disable all three groups.
  const VideoCompressorInfo& c =
      index >= 0 && index < static_cast<int>(m_compressors.size()) ? m_compressors[static_cast<std::size_t>(index)]
                                                                   : none;
  // Capabilities are bits: 5 is 1 + 4, so quality and key frames are enabled and the data rate is
  // disabled.
  EnableControls({kSetDataRate, kDataRate}, (c.capabilities & kCompressorCanDataRate) != 0);
  EnableControls({kSetQuality, kQuality, kQualitySpin}, (c.capabilities & kCompressorCanQuality) != 0);
  EnableControls({kSetKeyframeRate, kKeyframeRate}, (c.capabilities & kCompressorCanKeyFrames) != 0);
  if (!keepValues) {
    controls.SetText(kQuality, std::to_string(c.defaultQuality));
    controls.SetText(kKeyframeRate, std::to_string(c.defaultKeyFrameRate));
    for (int id : {kSetDataRate, kSetQuality, kSetKeyframeRate}) controls.SetCheck(id, false);
  }
  // Must come last: the lines above enable edits by capability alone, and this turns off those
  // whose box is clear.
  UpdateControls();
}

void CVideoPrefsPpg::UpdateControls() {
  app::ControlHost& controls = Controls();
  controls.Enable(kDataRate, controls.GetCheck(kSetDataRate));
  EnableControls({kQuality, kQualitySpin}, controls.GetCheck(kSetQuality));
  controls.Enable(kKeyframeRate, controls.GetCheck(kSetKeyframeRate));
}

void CVideoPrefsPpg::DoDataExchange(app::CDataExchange& dx) {
  dx.Check(kSetDataRate, m_setDataRate);
  dx.Text(kDataRate, m_dataRate);
  dx.Check(kSetQuality, m_setQuality);
  dx.Text(kQuality, m_quality);
  dx.Check(kSetKeyframeRate, m_setKeyframeRate);
  dx.Text(kKeyframeRate, m_keyframeRate);
  m_size.Exchange(dx);
  // The lists are only read here; OnInitDialog selects their entries itself, once it has added the
  // items.
  if (dx.Saving()) {
    dx.ListIndex(kFrameRate, m_frameRateIndex);
    dx.ListIndex(kCompressor, m_compressorIndex);
  }
}

// Reads members, not controls, so a saving DoDataExchange must have run first for the user's input
// to count.
void CVideoPrefsPpg::StoreToBehavior(CBehavior& record) {
  record.VideoSetDataRate = m_setDataRate;
  record.VideoDataRate = m_dataRate;
  record.VideoSetQuality = m_setQuality;
  record.VideoQuality = m_quality;
  record.VideoSetKeyframeRate = m_setKeyframeRate;
  record.VideoKeyframeRate = m_keyframeRate;
  m_size.Store(record.VideoResolution, record.VideoHorizontalResolution, record.VideoVerticalResolution,
               record.VideoAutoSequence, record.VideoSequence);
  const int rate = m_frameRateIndex >= 0 && m_frameRateIndex < static_cast<int>(std::size(kFrameRates))
                       ? m_frameRateIndex
                       : 0;
  record.VideoFramesPerSecond = kFrameRates[rate].value;
  // Index 0 or one outside the list stores an empty name, not the text "None".
  record.VideoCompressor = m_compressorIndex >= 1 && m_compressorIndex < static_cast<int>(m_compressors.size())
                               ? m_compressors[static_cast<std::size_t>(m_compressorIndex)].name
                               : std::string();
}

}  // namespace orvo::behaviors::pages
