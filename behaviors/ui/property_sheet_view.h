#pragma once
// The property sheet on Qt: a tab per page, each page's widgets built from its table when it is
// first shown (with a control host of its own), OK, Cancel and Help (9), and in behaviour mode
// the button "Apply This Page To All Behaviors Now" (4) at the left. Clicks, list choices, tab
// changes, OK and the apply-all button go to the sheet's logic (CPrefsDlg); a page that refuses
// to be left stays shown. Enter is OK, Escape and the close box Cancel; Help and F1 show the
// shown page's help.

#include <QDialog>

#include <map>
#include <memory>

#include "behaviors/pages/prefs_dlg.h"
#include "app/ui/qt_control_host.h"
#include "app/ui/qt_prompts.h"

class QTabWidget;

namespace orvo::app::ui {

class PropertySheetView final : public QDialog {
 public:
  PropertySheetView(QWidget* parent, CPrefsDlg& sheet, Prompts& prompts);
  ~PropertySheetView() override;

  static constexpr int kHelpButton = 9;

  QTabWidget* Tabs() const { return m_tabs; }
  // The controls of page `index`; null until it was shown.
  QtControlHost* PageControls(int index) const;

 protected:
  void accept() override;
  void reject() override;

 private:
  void OnCurrentChanged(int index);
  void Create(int index);

  CPrefsDlg& m_sheet;
  Prompts& m_prompts;
  QTabWidget* m_tabs = nullptr;
  std::map<int, std::unique_ptr<QtControlHost>> m_pages;
  int m_shown = 0;
};

// Runs sheets modally over `parent`; their message boxes belong to the sheet while it runs.
class QtPropertySheetRunner final : public PropertySheetRunner {
 public:
  QtPropertySheetRunner(QWidget* parent, QtPrompts& prompts) : m_parent(parent), m_prompts(prompts) {}
  int RunSheet(CPrefsDlg& sheet) override;

 private:
  QWidget* m_parent;
  QtPrompts& m_prompts;
};

}  // namespace orvo::app::ui
