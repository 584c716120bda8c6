#pragma once
// The Run page of the Behavior Settings sheet: whether a behaviour may run more than once and
// how long it waits before it may start again.

#include "behaviors/pages/behavior_property_page.h"

namespace orvo::behaviors::pages {

class CBehaviorRunPrefsPpg final : public app::CBehaviorPropertyPage {
 public:
  CBehaviorRunPrefsPpg() : CBehaviorPropertyPage(305, "Run") {}

  app::DialogTable Table() const override;
  app::Rect PageSize() const override;
  void OnInitDialog() override;
  void OnCommand(int id) override;
  void StoreToBehavior(CBehavior& record) override;

 protected:
  void DoDataExchange(app::CDataExchange& dx) override;

 private:
  void UpdateControls();

  int m_allowRerun = 0;
  int m_holdoff = 0;
};

}  // namespace orvo::behaviors::pages
