/*
 * Stands in for everything around the library exchange, so that the tests need neither windows nor
 * a user. The settings and dialogs are handed to CRemoteControl when it is built, and the library
 * host is attached to the exchange afterwards. The host owns a real object library, so tests can
 * look at the entries the exchange leaves there. Tests steer it through public fields and read the
 * recorded `calls` to learn what the exchange asked of the program.
 */
#pragma once
// Shared by the library exchange's tests: remote-control settings and dialogs that need no
// window, and the program around the exchange with a real object library.

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window/main_window_layout.h"
#include "app/password_digest.h"
#include "app/tests/recording_control_host.h"
#include "remote/remote_control.h"

namespace orvo::remote::testing {

using app::CObjectLibrary;
using app::CObjectLibraryEntry;

// The fields can be changed up to the moment of connecting, which lets a test fill in a port it
// learns late. The password is held as a digest, and a peer logs in with the same `digest`.
class TestSettings final : public app::RemoteControlSettings {
 public:
  int type = 0;
  unsigned port = 0;
  std::string digest = app::DigestPassword("pw");
  void RegisterSettings(app::CSettingsRegistry&) override {}
  int RCType() const override { return type; }
  std::string RCServerIP() const override { return "127.0.0.1"; }
  unsigned RCPort() const override { return port; }
  std::string RCPassword() const override { return digest; }
  void SetPassword(const std::string& password) override { digest = app::DigestPassword(password); }
};

// Each dialog is answered at once as if cancelled, without running the callback it was given, so a
// test cannot hang waiting for a user.
class NoDialogs final : public RemoteDialogs {
 public:
  int RunConnecting(const std::string&, const std::function<void(WaitDialog*)>&) override { return kDialogCancel; }
  std::optional<std::string> RunEnterPassword(const std::string&) override { return std::nullopt; }
  int RunDisconnecting(const std::function<void(WaitDialog*)>&, std::optional<std::chrono::milliseconds>) override {
    return kDialogCancel;
  }
};

class AcceptingObjectDialogs final : public app::ObjectDialogs {
 public:
  std::deque<std::string> paths;  // the image path each Capture Object dialog confirms; none: cancelled
  int shown = 0;
  std::function<void()> onEdit;  // once, while the next dialog is open
  bool EditEntry(bool, CObjectLibraryEntry& entry, int) override {
    ++shown;
    // The callback is taken out of the field before it runs, so it runs once and may itself set a
    // new one for the next dialog.
    if (auto edit = std::exchange(onEdit, nullptr)) edit();
    if (paths.empty()) return false;
    entry.m_imageFile = paths.front();
    paths.pop_front();
    return true;
  }
  bool AddObject(CObjectLibraryEntry&) override { return false; }
};

// The program around the exchange: a real object library in a program folder of its own.
class LibraryHost final : public RemoteLibraryHost {
 public:
  // The library is built on `controls` and is given a pointer to `dialogs`, so both are declared
  // before it and outlive it.
  LibraryHost(const std::string& programFolder, app::Prompts& prompts)
      : controls(app::MainWindowLayout()), library(controls, prompts, programFolder) {
    library.SetDialogs(&dialogs);
  }
  CObjectLibrary* Library() override { return &library; }
  std::string ServerGuid() const override { return guid; }
  void SetServerGuid(const std::string& value) override { guid = value; }
  std::string LibraryIndexPath() const override { return indexPath; }
  void ReloadLibrary(Training training) override {
    calls.push_back("reload " + std::to_string(training));
    library.ReadIndex(indexPath, false);
  }
  bool LoadCalibrationImage(app::CDib24Bitmap&) override { return false; }
  bool TakeSnapshot() override {
    // The hook runs before the return, so it may deliver the frame during the call. Without a hook
    // the result is false, meaning no camera.
    if (snapshot) snapshot();
    return static_cast<bool>(snapshot);
  }
  void LoadRemoteLibrary(const std::string& path) override {
    calls.push_back("load");
    library.ReadIndex(path, true);
  }
  void RedrawObjectList() override {}
  std::pair<int, int> ThumbnailSize() const override { return {64, 48}; }
  void ShowStillImage(const app::CDib24Bitmap&) override { calls.push_back("still"); }
  void ClearStillImage() override { calls.push_back("clear"); }
  int PreferredDistanceUnits() const override { return -1; }
  void SnapshotObjectAdded() override { calls.push_back("added"); }

  app::testing::RecordingControlHost controls;
  AcceptingObjectDialogs dialogs;
  CObjectLibrary library;
  std::string guid;
  std::string indexPath;
  std::function<void()> snapshot;
  std::vector<std::string> calls;
};

}  // namespace orvo::remote::testing
