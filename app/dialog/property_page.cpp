/*
 * Each UpdateData builds a fresh CDataExchange, so an earlier refusal is forgotten; a page without
 * controls reports success.
 */
#include "app/dialog/property_page.h"

namespace orvo::app {

bool CPropertyPage::UpdateData(bool save) {
  if (!IsCreated()) return true;
  CDataExchange dx(*m_controls, *m_prompts, save);
  DoDataExchange(dx);
  return !dx.Failed();
}

void CPropertyPage::EnableControls(std::initializer_list<int> ids, bool enabled) {
  for (int id : ids) m_controls->Enable(id, enabled);
}

}  // namespace orvo::app
