#pragma once
// The Sight page of the Behavior Settings sheet: the recognition confidence and the colour and
// motion detection thresholds of one behaviour. Out-of-range entries are refused when the page
// is left.

#include "behaviors/pages/behavior_property_page.h"

namespace orvo::behaviors::pages {

class CBehaviorRecognitionPrefsPpg final : public app::CBehaviorPropertyPage {
 public:
  CBehaviorRecognitionPrefsPpg() : CBehaviorPropertyPage(304, "Sight") {}

  app::DialogTable Table() const override;
  app::Rect PageSize() const override;
  void OnInitDialog() override;
  void StoreToBehavior(CBehavior& record) override;

 protected:
  void DoDataExchange(app::CDataExchange& dx) override;

 private:
  int m_confidence = 0;
  int m_colorTolerance = 0;
  int m_colorPercentage = 0;
  int m_motionTolerance = 0;
  int m_motionPercentage = 0;
};

}  // namespace orvo::behaviors::pages
