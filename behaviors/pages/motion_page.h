#pragma once
// The Motion page of the Behavior Settings sheet: the eight speeds, the two motor powers and the
// collision detection of one behaviour, with Restore Factory Settings.

#include "behaviors/pages/behavior_property_page.h"

namespace orvo::behaviors::pages {

class CBehaviorMotionPrefsPpg final : public app::CBehaviorPropertyPage {
 public:
  CBehaviorMotionPrefsPpg() : CBehaviorPropertyPage(302, "Motion") {}

  app::DialogTable Table() const override;
  app::Rect PageSize() const override;
  void OnInitDialog() override;
  void OnCommand(int id) override;
  void StoreToBehavior(CBehavior& record) override;

 protected:
  void DoDataExchange(app::CDataExchange& dx) override;

 private:
  // The defaults of a new record into the controls (the record is untouched until OK).
  void OnRestoreFactorySettings();
  void UpdateControls();

  // The page's values, one per edit, in the order of its table.
  int m_values[11] = {};
  int m_detectCollisions = 0;
};

}  // namespace orvo::behaviors::pages
