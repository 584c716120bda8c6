/*
 * Edits five recognition thresholds of one CBehavior record and refuses numbers outside their
 * ranges. OnInitDialog copies the record into the members, DoDataExchange moves them to and from
 * the edits and checks them, and StoreToBehavior writes them to a record. The page has no
 * OnCommand because no control depends on another. A refused entry stops the leaving of the page,
 * so nothing is stored.
 */
#include "behaviors/pages/recognition_page.h"

#include <vector>

#include "behaviors/pages/page_rows.h"

namespace orvo::behaviors::pages {

namespace {

constexpr int kConfidence = 1008;
constexpr int kColorTolerance = 1178;
constexpr int kColorPercentage = 1179;
constexpr int kMotionTolerance = 1180;
constexpr int kMotionPercentage = 1181;

const std::vector<ControlSpec>& Layout() {
  static const std::vector<ControlSpec> table = [] {
    std::vector<ControlSpec> t;
    t.push_back(Row(kConfidence, ControlKind::DigitsEdit, "Match confidence threshold (%):", Rect{220, 16, 60, 20},
                    Rect{12, 18, 200, 18}));
    t.push_back(Row(kStaticIds + 1, ControlKind::GroupBox, "Color", Rect{8, 52, 384, 84}));
    t.push_back(Row(kColorTolerance, ControlKind::Edit, "Tolerance:", Rect{220, 74, 60, 20}, Rect{20, 76, 190, 18}));
    t.push_back(Row(kColorPercentage, ControlKind::Edit, "Detect % of screen:", Rect{220, 102, 60, 20},
                    Rect{20, 104, 190, 18}));
    // The Motion group repeats the Color group 96 lower: the box goes from 52 to 148, the edits
    // from 74 and 102 to 170 and 198.
    t.push_back(Row(kStaticIds + 2, ControlKind::GroupBox, "Motion", Rect{8, 148, 384, 84}));
    t.push_back(Row(kMotionTolerance, ControlKind::Edit, "Tolerance:", Rect{220, 170, 60, 20}, Rect{20, 172, 190, 18}));
    t.push_back(Row(kMotionPercentage, ControlKind::Edit, "Detect % of screen:", Rect{220, 198, 60, 20},
                    Rect{20, 200, 190, 18}));
    return t;
  }();
  return table;
}

}  // namespace

app::DialogTable CBehaviorRecognitionPrefsPpg::Table() const { return Layout(); }
app::Rect CBehaviorRecognitionPrefsPpg::PageSize() const { return kPageSize; }

void CBehaviorRecognitionPrefsPpg::OnInitDialog() {
  if (m_pBehavior != nullptr) {
    m_confidence = m_pBehavior->RecognitionConfidenceThreshold;
    m_colorTolerance = m_pBehavior->RecognitionColorTolerance;
    m_colorPercentage = m_pBehavior->RecognitionColorPercentage;
    m_motionTolerance = m_pBehavior->RecognitionMotionTolerance;
    m_motionPercentage = m_pBehavior->RecognitionMotionPercentage;
  }
  CBehaviorPropertyPage::OnInitDialog();
}

void CBehaviorRecognitionPrefsPpg::DoDataExchange(app::CDataExchange& dx) {
  dx.Text(kConfidence, m_confidence);
  // The range check follows the Text call for the same id, because it tests the number that call
  // has just read. Both ends are accepted, so 99 passes and 0 is refused.
  dx.MinMaxInt(kConfidence, m_confidence, 1, 99);
  dx.Text(kColorTolerance, m_colorTolerance);
  // The tolerances go up to 256 inclusive: 256 is stored and 257 refused. The percentages end at
  // 100.
  dx.MinMaxInt(kColorTolerance, m_colorTolerance, 0, 256);
  dx.Text(kColorPercentage, m_colorPercentage);
  dx.MinMaxInt(kColorPercentage, m_colorPercentage, 0, 100);
  dx.Text(kMotionTolerance, m_motionTolerance);
  dx.MinMaxInt(kMotionTolerance, m_motionTolerance, 0, 256);
  dx.Text(kMotionPercentage, m_motionPercentage);
  dx.MinMaxInt(kMotionPercentage, m_motionPercentage, 0, 100);
}

// Makes no check of its own; it relies on the members having passed DoDataExchange, which both OK
// and ApplyToAll run first.
void CBehaviorRecognitionPrefsPpg::StoreToBehavior(CBehavior& record) {
  record.RecognitionConfidenceThreshold = m_confidence;
  record.RecognitionColorTolerance = m_colorTolerance;
  record.RecognitionColorPercentage = m_colorPercentage;
  record.RecognitionMotionTolerance = m_motionTolerance;
  record.RecognitionMotionPercentage = m_motionPercentage;
}

}  // namespace orvo::behaviors::pages
