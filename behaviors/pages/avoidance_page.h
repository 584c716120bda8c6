#pragma once
// The Obstacle Avoidance page of the Behavior Settings sheet: whether one behaviour avoids
// obstacles, how the camera detects them, and when avoidance stops near the target, with
// Restore Factory Settings.

#include "behaviors/pages/behavior_property_page.h"

namespace orvo::behaviors::pages {

class CBehaviorAvoidancePrefsPpg final : public app::CBehaviorPropertyPage {
 public:
  CBehaviorAvoidancePrefsPpg() : CBehaviorPropertyPage(319, "Obstacle Avoidance") {}

  app::DialogTable Table() const override;
  app::Rect PageSize() const override;
  void OnInitDialog() override;
  void OnCommand(int id) override;
  void StoreToBehavior(CBehavior& record) override;

 protected:
  void DoDataExchange(app::CDataExchange& dx) override;

 private:
  void ReadRecord(const CBehavior& record);
  // The defaults of a new record into the members and the controls (the record is untouched
  // until OK).
  void OnRestoreFactorySettings();
  void UpdateControls();

  int m_avoidObstacles = 0;
  int m_method = 0;
  int m_tolerance = 0;
  int m_standoffDistance = 0;
  int m_standoffColorPercentage = 0;
};

}  // namespace orvo::behaviors::pages
