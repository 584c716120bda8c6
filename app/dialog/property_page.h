#pragma once
// CPropertyPage: one page of a property sheet, free of any window toolkit. The sheet's view
// builds the page's controls from its table when the page is first shown and attaches them
// (Attach); then the page's OnInitDialog runs. Leaving the page or pressing OK moves the
// controls' values into the page's members (UpdateData), which may refuse, keeping the page
// open. GUI thread only.

#include <initializer_list>
#include <string>

#include "app/dialog/control_host.h"
#include "app/dialog/data_exchange.h"
#include "app/dialog/dialog_table.h"
#include "app/dialog/prompts.h"

namespace orvo::app {

class CPropertyPage {
 public:
  CPropertyPage(int templateId, std::string caption) : m_templateId(templateId), m_caption(std::move(caption)) {}
  virtual ~CPropertyPage() = default;
  CPropertyPage(const CPropertyPage&) = delete;
  CPropertyPage& operator=(const CPropertyPage&) = delete;

  int TemplateId() const { return m_templateId; }
  const std::string& Caption() const { return m_caption; }
  // The page's controls in tab order, and the size of its client area.
  virtual DialogTable Table() const = 0;
  virtual Rect PageSize() const = 0;

  // The page's controls exist: they are reached through `controls` from now on.
  void Attach(ControlHost& controls, Prompts& prompts) {
    m_controls = &controls;
    m_prompts = &prompts;
  }
  bool IsCreated() const { return m_controls != nullptr; }
  // The sheet has closed: its controls are gone.
  void Detach() {
    m_controls = nullptr;
    m_prompts = nullptr;
  }

  // Members to controls (the default moves every value with DoDataExchange).
  virtual void OnInitDialog() { UpdateData(false); }
  // A button was clicked (check boxes, radio buttons, push buttons).
  virtual void OnCommand(int /*id*/) {}
  // The user chose another entry of a list or another tab.
  virtual void OnSelectionChange(int /*id*/) {}
  // The user changed the text of an edit.
  virtual void OnEditChange(int /*id*/) {}
  // The page is left: controls to members; false keeps it shown.
  virtual bool OnKillActive() { return UpdateData(true); }
  // OK of the sheet, for every page that was shown, after the active page was left.
  virtual void OnOK() {}
  // The sheet ended without OK, for every page that was shown.
  virtual void OnCancel() {}

  // Moves the values in the direction asked; false when a check refused one.
  bool UpdateData(bool save);

 protected:
  virtual void DoDataExchange(CDataExchange& /*dx*/) {}
  ControlHost& Controls() { return *m_controls; }
  Prompts& Prompter() { return *m_prompts; }
  // Enables every control of the list.
  void EnableControls(std::initializer_list<int> ids, bool enabled);

 private:
  const int m_templateId;
  const std::string m_caption;
  ControlHost* m_controls = nullptr;
  Prompts* m_prompts = nullptr;
};

}  // namespace orvo::app
