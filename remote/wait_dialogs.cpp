/*
 * Runs the three wait dialogs of a controlling PC and ends them from the robot's packets. Each Run
 * method sends its request once the dialog service lends it a handle, keeps that handle while the
 * dialog is open, and blocks until it ends. Meanwhile HandleClientPacket, OnSettingFailed and
 * OnClientClosed find the handle in `m_features` or `m_settings`, fill the result and end the
 * dialog; images go through the library's pending request instead. A null handle means that no
 * dialog is waiting, so late answers are dropped.
 */
#include "remote/wait_dialogs.h"

#include <charconv>
#include <utility>

#include "app/remote_packet_types.h"
#include "remote/remote_packet.h"

namespace orvo::remote {

using app::ControlKind;
using app::ControlSpec;
using app::Rect;
using namespace app;

namespace {

constexpr ControlSpec kDownloadingImage[] = {
    {0, ControlKind::Label, kDownloadingImageText, Rect{11, 11, 240, 20}, {}, 0, 0, false},
    {kIdCancel, ControlKind::PushButton, "Cancel", Rect{91, 40, 80, 24}},
};

constexpr ControlSpec kDownloadingFeatures[] = {
    {0, ControlKind::Label, kDownloadingFeaturesText, Rect{11, 11, 240, 20}, {}, 0, 0, false},
    {kIdCancel, ControlKind::PushButton, "Cancel", Rect{91, 40, 80, 24}},
};

constexpr ControlSpec kRetrievingSettings[] = {
    {0, ControlKind::Label, kRetrievingSettingsText, Rect{11, 11, 300, 36}, {}, 0, 0, false},
    {kIdCancel, ControlKind::PushButton, "Cancel", Rect{121, 56, 80, 24}},
};

// The Downloading Image dialog's side of an image request.
class DownloadImage final : public ImageRequest {
 public:
  explicit DownloadImage(CImageReceiver& receiver) : m_receiver(receiver) {}
  WaitDialog* dialog = nullptr;
  // A null image means the request failed and ends the dialog as cancelled. The receiver gets the
  // picture before the end, so it is in place when the waiting call returns.
  void Deliver(const CDib24Bitmap* image) override {
    if (image != nullptr) m_receiver.ReceiveImage(*image);
    if (dialog != nullptr) dialog->End(image != nullptr ? kDialogOk : kDialogCancel);
  }

 private:
  CImageReceiver& m_receiver;
};

}  // namespace

std::span<const ControlSpec> WaitDialogTable(WaitKind kind) {
  switch (kind) {
    case WaitKind::DownloadingImage: return kDownloadingImage;
    case WaitKind::DownloadingFeatures: return kDownloadingFeatures;
    case WaitKind::RetrievingSettings: return kRetrievingSettings;
  }
  return {};
}

Rect WaitDialogSize(WaitKind kind) {
  // The sizes leave equal margins beside the Cancel button: 121 + 80 + 121 = 322 and 91 + 80 + 91
  // = 262. Below it 11 remain: 56 + 24 + 11 = 91 and 40 + 24 + 11 = 75.
  return kind == WaitKind::RetrievingSettings ? Rect{0, 0, 322, 91} : Rect{0, 0, 262, 75};
}

const char* WaitDialogCaption(WaitKind kind) {
  switch (kind) {
    case WaitKind::DownloadingImage: return kDownloadingImageCaption;
    case WaitKind::DownloadingFeatures: return kDownloadingFeaturesCaption;
    case WaitKind::RetrievingSettings: return kRetrievingSettingsCaption;
  }
  return "";
}

std::optional<CompressorLine> ParseCompressorLine(std::string_view line) {
  CompressorLine parsed;
  // Each pass cuts one number and its blank off the front: "1 2 3 4 MJPEG" leaves "2 3 4 MJPEG"
  // after the first and "MJPEG", the name, after the fourth.
  for (int* field : {&parsed.capabilities, &parsed.keyFrameRate, &parsed.pFramesPerKey, &parsed.quality}) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const auto [end, error] = std::from_chars(line.data(), line.data() + blank, *field);
    // The number must reach right up to the blank, so "4x" fails, as do an empty field and a value
    // that does not fit an int.
    if (error != std::errc() || end != line.data() + blank) return std::nullopt;
    line.remove_prefix(blank + 1);
  }
  parsed.name = std::string(line);
  return parsed;
}

int CRemoteWaits::Run(WaitKind kind, const std::function<void(WaitDialog*)>& opened) {
  if (m_dialogs == nullptr) return kDialogCancel;
  return m_dialogs->RunWaitDialog(kind, opened);
}

int CRemoteWaits::RunDownloadImage(CImageReceiver& receiver, const std::string& name) {
  DownloadImage request(receiver);
  // Called twice: with the handle when the dialog opens, and with null when it is over.
  const int result = Run(WaitKind::DownloadingImage, [&](WaitDialog* dialog) {
    request.dialog = dialog;
    if (dialog != nullptr && !m_library.RequestImage(&request, name)) dialog->End(kDialogCancel);
  });
  // Cancelled while the request is still pending: a late image finds no dialog.
  request.dialog = nullptr;
  // The check for its own request matters when this one was refused because another is pending:
  // that other request must stay.
  if (m_library.PendingImageRequest() == &request) m_library.CancelImageRequest();
  return result;
}

bool CRemoteWaits::DownloadImageInto(const std::string& name, CDib24Bitmap& image) {
  struct Into final : CImageReceiver {
    explicit Into(CDib24Bitmap& target) : image(target) {}
    void ReceiveImage(const CDib24Bitmap& received) override { image = received; }
    CDib24Bitmap& image;
  } receiver(image);
  return RunDownloadImage(receiver, name) == kDialogOk;
}

bool CRemoteWaits::DownloadFeatures(int index, CFeatureList& list) {
  // A negative index is turned away before the cast would make it a huge unsigned one.
  return index >= 0 && RunDownloadFeatures(static_cast<std::uint32_t>(index), list) == kDialogOk;
}

int CRemoteWaits::RunDownloadFeatures(std::uint32_t index, CFeatureList& list) {
  const int result = Run(WaitKind::DownloadingFeatures, [&](WaitDialog* dialog) {
    m_features = dialog;
    m_featureList = dialog != nullptr ? &list : nullptr;
    if (dialog == nullptr) return;
    if (!LoggedIn() || !m_client.SendPacket(RP_FEATURES_REQUEST, EncodeU32(index))) {
      m_features = nullptr;
      dialog->End(kDialogCancel);
    }
  });
  m_features = nullptr;
  m_featureList = nullptr;
  return result;
}

int CRemoteWaits::RunRetrieveSettings(std::uint32_t requestType, RobotNames& names) {
  // Names are gathered here first, so a cancelled or failed retrieval leaves the caller's `names`
  // untouched.
  RobotNames received;
  const int result = Run(WaitKind::RetrievingSettings, [&](WaitDialog* dialog) {
    m_settings = dialog;
    m_names = dialog != nullptr ? &received : nullptr;
    if (dialog == nullptr) return;
    if (!LoggedIn() || !m_client.SendPacket(requestType, {})) {
      m_settings = nullptr;
      dialog->End(kDialogCancel);
    }
  });
  m_settings = nullptr;
  m_names = nullptr;
  if (result == kDialogOk) names = std::move(received);
  return result;
}

bool CRemoteWaits::HandleClientPacket(const CRemotePacket& packet) {
  switch (packet.Type()) {
    case RP_FEATURES:
      if (m_features != nullptr) {
        m_featureList->LoadFromPacket(packet.View());
        // The handle is cleared before End is called, so a second answer finds no dialog to end.
        // The list is loaded first, while the caller is still waiting for it.
        std::exchange(m_features, nullptr)->End(kDialogOk);
      }
      // The packet counts as handled even with no dialog open, which is how a late answer is
      // dropped.
      return true;
    case RP_FEATURES_ERROR:
      if (m_features != nullptr) {
        std::exchange(m_features, nullptr)->End(kDialogCancel);
        const std::string text = DecodeText(packet.Data());
        if (!text.empty()) m_prompts.Notify(text);
      }
      return true;
    case RP_CAMERA_NAME:
    case RP_VOICE_NAME:
    case RP_COMPRESSOR:
      if (m_settings != nullptr) {
        std::vector<std::string>& list = packet.Type() == RP_CAMERA_NAME  ? m_names->cameras
                                         : packet.Type() == RP_VOICE_NAME ? m_names->voices
                                                                          : m_names->compressors;
        list.push_back(DecodeText(packet.Data()));
      }
      return true;
    case RP_SETTINGS_END:
      if (m_settings != nullptr) std::exchange(m_settings, nullptr)->End(kDialogOk);
      return true;
    default:
      return false;
  }
}

void CRemoteWaits::OnSettingFailed() {
  // A setting that fails outside a retrieval is not reported here.
  if (m_settings == nullptr) return;
  std::exchange(m_settings, nullptr)->End(kDialogCancel);
  m_prompts.Notify(kSettingsRetrievalError);
}

void CRemoteWaits::OnClientClosed() {
  if (m_features != nullptr) std::exchange(m_features, nullptr)->End(kDialogCancel);
  if (m_settings != nullptr) std::exchange(m_settings, nullptr)->End(kDialogCancel);
  // Image requests have no handle in this class, so the library is told to cancel the pending one.
  m_library.CancelImageRequest();
}

}  // namespace orvo::remote
