#pragma once
// CBehaviorPropertyPage: a page of the Behavior Settings sheet. It edits fields of one behaviour
// record (`m_pBehavior`, set by the sheet); its values reach the record only through
// StoreToBehavior: at OK for the record it edits, or from the sheet's apply-all button for every
// record of the set.

#include "app/dialog/property_page.h"
#include "behaviors/behavior.h"

namespace orvo::app {

class CBehaviorPropertyPage : public CPropertyPage {
 public:
  using CPropertyPage::CPropertyPage;

  void SetBehavior(behaviors::CBehavior* record) { m_pBehavior = record; }

  // The framework's OK, then the page's values into the edited record.
  void OnOK() override {
    CPropertyPage::OnOK();
    if (m_pBehavior != nullptr) StoreToBehavior(*m_pBehavior);
  }
  // Writes the page's fields (from its members) into `record`.
  virtual void StoreToBehavior(behaviors::CBehavior& /*record*/) {}

 protected:
  behaviors::CBehavior* m_pBehavior = nullptr;
};

}  // namespace orvo::app
