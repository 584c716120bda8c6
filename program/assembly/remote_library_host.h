#pragma once
// Remote control's object library exchange and the Settings command's remote steps, carried
// out by this program's components: the object library of live vision, the main window's
// settings, the behaviour editor's object lists, the Obstacle Avoidance page's calibration
// image and the camera threads' snapshots. Built by the assembly. GUI thread only.

#include <string>
#include <vector>

#include "program/assembly/remote_control_host.h"
#include "program/settings/settings_command.h"
#include "remote/remote_control.h"

namespace orvo::app {

// The object list's thumbnail size on a controlling PC [pixels].
inline constexpr int kRemoteThumbnailWidth = 112;
inline constexpr int kRemoteThumbnailHeight = 84;

class CRemoteLibraryHost final : public remote::RemoteLibraryHost {
 public:
  CRemoteLibraryHost(CLiveVision& vision, CMainDlg& mainDlg, behaviors::CBehaviorSet& behaviors,
                     ControlHost& controls, CRemoteControlHost& remoteHost, std::string programFolder)
      : m_vision(vision),
        m_mainDlg(mainDlg),
        m_behaviors(behaviors),
        m_controls(controls),
        m_remoteHost(remoteHost),
        m_programFolder(std::move(programFolder)) {}

  CObjectLibrary* Library() override { return &m_vision.Library(); }
  std::string ServerGuid() const override { return m_mainDlg.RCServerGUID(); }
  void SetServerGuid(const std::string& guid) override { m_mainDlg.SetRCServerGUID(guid); }
  std::string LibraryIndexPath() const override { return m_mainDlg.LibraryIndexFile(); }
  void ReloadLibrary(Training training) override;
  bool LoadCalibrationImage(CDib24Bitmap& image) override;
  bool TakeSnapshot() override;
  void LoadRemoteLibrary(const std::string& indexPath) override;
  void RedrawObjectList() override { m_vision.Library().RefreshCombo(); }
  std::pair<int, int> ThumbnailSize() const override { return {kRemoteThumbnailWidth, kRemoteThumbnailHeight}; }
  void ShowStillImage(const CDib24Bitmap& image) override { m_remoteHost.ShowStillImage(image); }
  void ClearStillImage() override { m_remoteHost.ClearStillImage(); }
  int PreferredDistanceUnits() const override { return m_mainDlg.PreferredDistanceUnits(); }
  void SnapshotObjectAdded() override;

 private:
  CLiveVision& m_vision;
  CMainDlg& m_mainDlg;
  behaviors::CBehaviorSet& m_behaviors;
  ControlHost& m_controls;
  CRemoteControlHost& m_remoteHost;
  const std::string m_programFolder;  // with its trailing slash
};

// The Settings command's steps with a robot: its settings, cameras and voices fetched in the
// Retrieving Settings dialog, and the packets that end or follow an edit.
class CRemoteSettingsLink final : public SettingsRemoteLink {
 public:
  CRemoteSettingsLink(remote::CRemoteControl& remote, const CRemoteControlHost& remoteHost, CLiveVision& vision)
      : m_remote(remote), m_remoteHost(remoteHost), m_vision(vision) {}

  bool IsEstablishedClient() const override { return m_remote.IsEstablishedClient(); }
  bool RetrieveSettings(std::vector<std::string>& cameraNames, std::vector<std::string>& voiceNames) override;
  bool ControllerAdjustingSettings() const override {
    return m_remote.ControllerConnected() && m_remoteHost.SettingsBeingEdited();
  }
  void SendSettingsCancel() override { Send(RP_SETTINGS_CANCEL); }
  void SendRestartCameras() override { Send(RP_RESTART_CAMERAS); }
  void SendRestartSound() override { Send(RP_RESTART_SOUND); }
  void Disconnect(const std::optional<std::string>& hostName) override { m_remote.DisconnectRemoteControl(hostName); }
  bool LibraryHoldsOwnIndex() const override {
    return m_vision.Library().IndexLoaded() && !m_vision.Library().ImagesElsewhere();
  }

 private:
  void Send(std::uint32_t type) {
    if (m_remote.IsEstablishedClient()) m_remote.Client().Send(type);
  }

  remote::CRemoteControl& m_remote;
  const CRemoteControlHost& m_remoteHost;
  CLiveVision& m_vision;
};

}  // namespace orvo::app
