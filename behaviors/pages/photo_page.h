#pragma once
// The Photo page of the Behavior Settings sheet: file format, JPEG quality and smoothing,
// resolution and sequence number of the photos one behaviour takes.

#include "behaviors/pages/behavior_property_page.h"
#include "behaviors/pages/capture_size_controls.h"

namespace orvo::behaviors::pages {

class CPhotoPrefsPpg final : public app::CBehaviorPropertyPage {
 public:
  CPhotoPrefsPpg() : CBehaviorPropertyPage(293, "Photo") {}

  app::DialogTable Table() const override;
  app::Rect PageSize() const override;
  void OnInitDialog() override;
  void OnCommand(int id) override;
  void StoreToBehavior(CBehavior& record) override;

 protected:
  void DoDataExchange(app::CDataExchange& dx) override;

 private:
  void UpdateControls();

  int m_format = 0;
  int m_quality = 0;
  int m_smoothing = 0;
  CaptureSizeValues m_size;
};

}  // namespace orvo::behaviors::pages
