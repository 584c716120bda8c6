#pragma once
// The behaviour set on the main window's controls (a recording control host of its layout),
// scripted prompts, a small object library ("cup", "ball") and a recorded main window, with a
// temporary folder for the files.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window/main_window_layout.h"
#include "app/main_window/main_window_parts.h"
#include "app/objects/object_library.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "behaviors/behavior_set.h"
#include "behaviors/tests/behavior_test_support.h"
#include "platform/tests/temp_dir.h"

namespace orvo::behaviors::testing {

// The main window as the behaviour set sees it: what it was asked, recorded.
class RecordedBehaviorWindow final : public app::BehaviorWindow {
 public:
  void SetTitleFileName(const std::optional<std::string>& fileName) override { titles.push_back(fileName); }
  const std::string& ProgramFolder() const override { return programFolder; }
  const std::string& LastBehaviorFileName() const override { return lastFile; }
  void SetLastBehaviorFileName(const std::string& path) override {
    lastFile = path;
    ++lastFileSaves;
  }
  int RCType() const override { return rcType; }
  void RedrawTabStrip() override { ++tabStripRedraws; }
  void FocusWindow() override { controls->SetFocus(0); }

  app::ControlHost* controls = nullptr;
  std::string programFolder;
  std::string lastFile;
  int lastFileSaves = 0;
  int rcType = 0;
  int tabStripRedraws = 0;
  std::vector<std::optional<std::string>> titles;
};

class BehaviorSetTest : public ::testing::Test {
 protected:
  BehaviorSetTest()
      : controls(app::MainWindowLayout()), library(controls, prompts, folder.Path() + "/"),
        set(controls, prompts, &library) {
    for (const char* name : {"ball", "cup"}) {
      auto entry = std::make_unique<app::CObjectLibraryEntry>();
      entry->m_name = name;
      library.AddEntry(std::move(entry));  // at the front: "cup", "ball"
    }
    set.FillObjectNameCombo();
    window.controls = &controls;
    window.programFolder = folder.Path() + "/";
    set.AttachWindow(&window);
    controls.SetFocusLossAction([this](int id) { set.OnKillFocus(id); });
    set.FillEditorCombosAndStates();
    set.SelectBehavior(0);
  }

  std::string File(const std::string& name) const { return folder.File(name); }

  platform::testing::TempDir folder;
  app::testing::RecordingControlHost controls;
  app::testing::ScriptedPrompts prompts;
  app::CObjectLibrary library;
  RecordedBehaviorWindow window;
  CBehaviorSet set;
};

}  // namespace orvo::behaviors::testing
