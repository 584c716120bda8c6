#pragma once
// A property sheet run by a test: each page's controls are a recording control host made when
// the test shows the page; the test's script plays the user and returns the sheet's result.

#include <functional>
#include <map>
#include <memory>

#include "behaviors/pages/prefs_dlg.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"

namespace orvo::behaviors::pages::testing {

class ScriptedSheet final : public app::PropertySheetRunner {
 public:
  using Script = std::function<int(ScriptedSheet&)>;

  explicit ScriptedSheet(Script script = nullptr) : m_script(std::move(script)) {}

  int RunSheet(app::CPrefsDlg& sheet) override {
    m_sheet = &sheet;
    ++runs;
    Show(sheet.ActivePage());
    const int result = m_script ? m_script(*this) : app::kSheetCancel;
    m_sheet = nullptr;
    m_pages.clear();
    return result;
  }

  // The user picks page `index` (its controls are made on its first showing); false when the
  // page shown refused to be left.
  bool Select(int index) {
    if (index != m_sheet->ActivePage() && !m_sheet->OnPageChanging()) return false;
    Show(index);
    return true;
  }
  // The controls of the page shown.
  app::testing::RecordingControlHost& Controls() { return *m_pages.at(m_sheet->ActivePage()); }
  app::CPrefsDlg& Sheet() { return *m_sheet; }
  // OK as the sheet's view handles it: kSheetOk once the pages accepted it, else 0.
  int PressOk() { return m_sheet->OnOK() ? app::kSheetOk : 0; }

  app::testing::ScriptedPrompts prompts;
  int runs = 0;

 private:
  void Show(int index) {
    if (m_pages.count(index) == 0) {
      auto controls = std::make_unique<app::testing::RecordingControlHost>(m_sheet->Page(index).Table());
      app::testing::RecordingControlHost& host = *controls;
      m_pages.emplace(index, std::move(controls));
      m_sheet->OnPageChanged(index);
      m_sheet->OnPageCreated(index, host, prompts);
    }
    m_sheet->OnPageChanged(index);
  }

  Script m_script;
  app::CPrefsDlg* m_sheet = nullptr;
  std::map<int, std::unique_ptr<app::testing::RecordingControlHost>> m_pages;
};

}  // namespace orvo::behaviors::pages::testing
