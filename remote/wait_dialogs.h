#pragma once
// The wait dialogs of the robot's library and settings (resources 323 Downloading Image, 338
// Downloading Features, 327 Retrieving Settings) as tables the window toolkit builds, the
// service that runs them modally, and their logic.
//
// A wait dialog does not end itself. While it runs, its owner here keeps it registered, and the
// controlling PC's dispatcher ends it through HandleClientPacket (features, the settings' name
// lists and their end, a setting that cannot be applied) or the library exchange (an image);
// Cancel ends it too. A packet for a dialog that is not open is dropped silently, so a late
// answer never reaches a later dialog. When the link to the robot closes, an open dialog ends
// with Cancel. GUI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <span>
#include <string>
#include <vector>

#include "app/dialog/dialog_table.h"
#include "app/dialog/prompts.h"
#include "app/images/dib24_bitmap.h"
#include "app/objects/feature_list.h"
#include "remote/library_sync.h"
#include "remote/remote_connection.h"
#include "remote/remote_dialogs.h"

namespace orvo::remote {

inline constexpr const char* kDownloadingImageCaption = "Downloading Image";
inline constexpr const char* kDownloadingFeaturesCaption = "Downloading Features";
inline constexpr const char* kRetrievingSettingsCaption = "Retrieving Settings";
inline constexpr const char* kDownloadingImageText = "Downloading image, please wait...";
inline constexpr const char* kDownloadingFeaturesText = "Downloading features, please wait...";
inline constexpr const char* kRetrievingSettingsText =
    "Please wait while the settings are downloaded from the remote system...";
inline constexpr const char* kSettingsRetrievalError = "There was an error retrieving the settings from the remote system.";

enum class WaitKind { DownloadingImage = 323, DownloadingFeatures = 338, RetrievingSettings = 327 };

std::span<const app::ControlSpec> WaitDialogTable(WaitKind kind);
app::Rect WaitDialogSize(WaitKind kind);
const char* WaitDialogCaption(WaitKind kind);

// Runs a wait dialog modally: `opened` gets its handle when it opens (it may end it at once)
// and null when it closes. kDialogOk or kDialogCancel.
class RemoteWaitDialogs {
 public:
  virtual ~RemoteWaitDialogs() = default;
  virtual int RunWaitDialog(WaitKind kind, const std::function<void(WaitDialog*)>& opened) = 0;
};

// Whoever wants a picture from the robot (the Obstacle Avoidance page for its calibration
// image, the object dialogs for an object's full picture).
class CImageReceiver {
 public:
  virtual ~CImageReceiver() = default;
  virtual void ReceiveImage(const app::CDib24Bitmap& image) = 0;
};

// The names the robot offers, in the order of the Retrieving Settings dialog's arrays.
struct RobotNames {
  std::vector<std::string> voices;
  std::vector<std::string> cameras;
  std::vector<std::string> compressors;
};

// One RP_COMPRESSOR line, "%d %d %d %d %s": capabilities, default key frame rate, default P
// frames per key frame, default quality, name. nullopt when it is not of that form.
struct CompressorLine {
  int capabilities = 0;
  int keyFrameRate = 0;
  int pFramesPerKey = 0;
  int quality = 0;
  std::string name;
};
std::optional<CompressorLine> ParseCompressorLine(std::string_view line);

class CRemoteWaits {
 public:
  CRemoteWaits(CRemoteConnection& client, CLibrarySync& library, app::Prompts& prompts)
      : m_client(client), m_library(library), m_prompts(prompts) {}

  // Without a dialog service every wait counts as cancelled.
  void AttachDialogs(RemoteWaitDialogs* dialogs) { m_dialogs = dialogs; }

  // Downloading Image: asks for the picture and hands it to `receiver`. Ends at once with
  // Cancel when it cannot ask (not logged in, another request pending).
  int RunDownloadImage(CImageReceiver& receiver, const std::string& name);
  // The picture `name` of the robot into `image`; true when it came.
  bool DownloadImageInto(const std::string& name, app::CDib24Bitmap& image);
  // The features of the robot's object at `index` into `list`; true when they came.
  bool DownloadFeatures(int index, app::CFeatureList& list);
  // Downloading Features: the features of the robot's object at `index` into `list`.
  int RunDownloadFeatures(std::uint32_t index, app::CFeatureList& list);
  // Retrieving Settings: sends `requestType` (RP_SETTINGS_REQUEST or RP_COMPRESSORS_REQUEST);
  // on OK `names` holds what the robot listed.
  int RunRetrieveSettings(std::uint32_t requestType, RobotNames& names);

  // The controlling PC's rows for these dialogs; false for another type.
  bool HandleClientPacket(const CRemotePacket& packet);
  // A received RP_SETTING could not be applied.
  void OnSettingFailed();
  void OnClientClosed();

 private:
  int Run(WaitKind kind, const std::function<void(WaitDialog*)>& opened);
  bool LoggedIn() const { return m_client.State() == CRemoteConnection::kEstablished; }

  CRemoteConnection& m_client;
  CLibrarySync& m_library;
  app::Prompts& m_prompts;
  RemoteWaitDialogs* m_dialogs = nullptr;
  // The open dialogs (null: none) and what they fill.
  WaitDialog* m_features = nullptr;
  app::CFeatureList* m_featureList = nullptr;
  WaitDialog* m_settings = nullptr;
  RobotNames* m_names = nullptr;
};

}  // namespace orvo::remote
