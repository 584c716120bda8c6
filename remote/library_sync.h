#pragma once
// The robot's object library as a controlling PC works on it, both sides of the exchange.
//
// Robot: at a controller's login and after each save of the index it sends the library's
// identity (RCServerGUID, made once), the index file, one file-info packet per object picture
// and RP_LIBRARY_END; it takes back an index the controller changed (reloading and training as
// the packet type says), answers thumbnail and image requests and saves the last object
// snapshot under the name the controller chose.
//
// Controlling PC: keeps the robot's pictures in a CImageCache, loads the received index with
// its pictures kept elsewhere, asks for thumbnails of the pictures it lacks, downloads a full
// picture for a Downloading Image dialog, and adds an object from a robot snapshot.
//
// What arrives from the peer is checked before it acts: an uploaded index may name only image
// and sound files that the robot's index names already or that lie inside the program folder;
// a thumbnail's size is 1 to 1024 each way, and one received is kept at the size the object
// list asked for; a snapshot is saved only under a relative path inside the program folder,
// never over an existing file; a snapshot or save result that was not asked for is dropped.
// GUI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "app/colors/camera_color_pick.h"
#include "app/dialog/prompts.h"
#include "app/images/dib24_bitmap.h"
#include "app/objects/object_library.h"
#include "remote/image_cache.h"
#include "remote/remote_connection.h"

namespace orvo::remote {

// The calibration image of the Obstacle Avoidance page, served by name.
inline constexpr const char* kCalibrationImageName = "orvoObImg.bmp";
inline constexpr std::uint32_t kMaxThumbnailSide = 1024;
inline constexpr std::size_t kMaxSnapshotPath = 260;

inline constexpr const char* kCorruptedImageText = "The robot sent a corrupted image.";
inline constexpr const char* kCannotCaptureText = "The robot is unable to capture an image in its current state.";
inline constexpr const char* kUnknownFormatText = "Unknown file format.  Please chose a file name that ends in .bmp.";
inline constexpr const char* kFileExistsText = "There is already a file with this name.\nPlease choose a different name.";
inline constexpr const char* kErrorWritingText = "Error writing to file.";
inline constexpr const char* kNameTooLongText = "Error file name is too long; must be less than %d characters.";

// Snapshot save results.
enum SaveSnapshotResult : std::uint32_t {
  kSnapshotSaved = 0,
  kSnapshotUnknownFormat = 1,
  kSnapshotFileExists = 2,
  kSnapshotWriteError = 3,
  kSnapshotNameTooLong = 4,
};

// What the library exchange needs of the program. Every default does nothing.
class RemoteLibraryHost {
 public:
  virtual ~RemoteLibraryHost() = default;
  // The object library of this PC (the robot's own, or the mirror on a controlling PC).
  virtual app::CObjectLibrary* Library() { return nullptr; }

  // --- Robot ---
  virtual std::string ServerGuid() const { return {}; }
  virtual void SetServerGuid(const std::string& guid) { (void)guid; }
  // The object library index file (absolute path).
  virtual std::string LibraryIndexPath() const { return {}; }
  // The index file was replaced: reload the library from it, train (kTrainNone, kTrainAll with
  // force, kTrainNew for the untrained), refill the object-name list, update the object buttons.
  enum Training { kTrainNone = 0, kTrainAll = 1, kTrainNew = 2 };
  virtual void ReloadLibrary(Training training) { (void)training; }
  // The Obstacle Avoidance page's calibration image, loaded into the page.
  virtual bool LoadCalibrationImage(app::CDib24Bitmap& image) { (void)image; return false; }
  // Takes a snapshot as the snapshot button does; false when none can come (no camera).
  virtual bool TakeSnapshot() { return false; }

  // --- Controlling PC ---
  // Remembers the selected object, reads the index file with the pictures kept elsewhere,
  // selects the remembered name again, refills the object-name list, updates the object buttons.
  virtual void LoadRemoteLibrary(const std::string& indexPath) { (void)indexPath; }
  virtual void RedrawObjectList() {}
  // The object list's thumbnail size.
  virtual std::pair<int, int> ThumbnailSize() const { return {0, 0}; }
  // Shows the robot's snapshot over the vision view (live views are then not drawn) / ends it.
  virtual void ShowStillImage(const app::CDib24Bitmap& image) { (void)image; }
  virtual void ClearStillImage() {}
  virtual int PreferredDistanceUnits() const { return -1; }
  // A snapshot object was added at the head: select it, update the object buttons, save
  // PreferredDistanceUnits, refill the object-name list.
  virtual void SnapshotObjectAdded() {}
};

// Whoever waits for a full picture from the robot (the Downloading Image dialog): `image` is
// null when the request was cancelled.
class ImageRequest {
 public:
  virtual ~ImageRequest() = default;
  virtual void Deliver(const app::CDib24Bitmap* image) = 0;
};

// The text before the first blank read as a decimal number and removed with the blank; 0, the
// text unchanged, when there is no blank; -1 when the text before the blank is not 1 to 9 digits.
int PopLeadingInt(std::string& text);
// A new library identity: "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x".
std::string MakeLibraryGuid();
// The message for a save result 1 to 4 (empty for another).
std::string SaveSnapshotResultText(std::uint32_t result);

class CLibrarySync {
 public:
  CLibrarySync(std::string programFolder, CRemoteConnection& server, CRemoteConnection& client,
               app::Prompts& prompts);
  CLibrarySync(const CLibrarySync&) = delete;
  CLibrarySync& operator=(const CLibrarySync&) = delete;

  void AttachHost(RemoteLibraryHost* host) { m_host = host != nullptr ? host : &m_noHost; }

  // --- Robot ---
  void SendLibraryToController();
  // The robot saved its index: a logged-in controller gets the library again.
  void OnIndexSaved();
  // The rows of the robot's dispatcher this exchange owns; false for another type.
  bool HandleServerPacket(const CRemotePacket& packet);
  // A snapshot frame: true when it answers a controller's snapshot request (a colour request
  // before an object request; one request per frame).
  bool OnSnapshotTaken(const app::CDib24Bitmap& frame);
  // RP_SAVE_SNAPSHOT's result for a path (the still image is written when 0).
  std::uint32_t SaveSnapshot(const std::string& path);
  const app::CDib24Bitmap& StillImage() const { return m_still; }

  // --- Controlling PC ---
  bool HandleClientPacket(const CRemotePacket& packet);
  void RequestThumbnails();
  // Asks the robot for a full picture; false when not logged in, another request is pending,
  // or the name is not acceptable.
  bool RequestImage(ImageRequest* request, const std::string& name);
  void CancelImageRequest();
  const ImageRequest* PendingImageRequest() const { return m_pendingImage; }
  // The robot's detections (RP_DETECTIONS): an object with a distance whose full picture this PC
  // lacks has that picture fetched, once per link; its width sizes the distance estimate that
  // the detection list shows, as on the robot.
  void OnRemoteDetections(const CRemotePacket& packet);
  // The snapshot button on a controlling PC: asks the robot for an object snapshot.
  bool RequestObjectSnapshot();
  // The colour pick whose waiting button takes the robot's colour snapshot (null: none).
  void AttachColorPick(app::CameraColorPick* pick) { m_colorPick = pick; }
  // A colour button waits for the robot's camera: asks for a colour snapshot; false when not
  // logged in or not sent.
  bool RequestColorSnapshot();
  // Writes the library's index into the cache and sends it with `packetType`
  // (RP_LIBRARY_INDEX_UPDATE, _DELETE or _ADD). False when not logged in or not written.
  bool SendLibraryIndex(std::uint32_t packetType);
  // The link to the robot closed: a pending request is cancelled, a pending entry deleted.
  void OnClientClosed();
  // The cache's library index copy ("library.ini" in the robot's folder); empty when closed.
  std::string CachedIndexPath() const;
  CImageCache& Cache() { return m_cache; }
  bool EntryPending() const { return m_pendingEntry != nullptr; }

 private:
  bool ControllerLoggedIn() const { return m_server.State() == CRemoteConnection::kEstablished; }
  bool LoggedInToRobot() const { return m_client.State() == CRemoteConnection::kEstablished; }
  void ReceiveIndex(const CRemotePacket& packet, RemoteLibraryHost::Training training);
  bool IndexPathsAllowed(const std::string& text) const;
  // The robot's answers to a controller's requests go only to the link they came over.
  void TakeSnapshotFor(const CRemotePacket& request, std::uint64_t& pendingLink, std::uint32_t failedType);
  void AnswerThumbnail(const CRemotePacket& request);
  void AnswerImage(const CRemotePacket& request);
  const app::CObjectLibraryEntry* FindWithImage(const std::string& path) const;
  void OnLibraryIndex(const CRemotePacket& packet);
  void LoadEmptyRobotLibrary();
  void OnPicture(const CRemotePacket& packet, bool thumbnail);
  // A received thumbnail made the size the object list asks for; false (logged) when the list
  // asks for none.
  bool FitToThumbnail(app::CDib24Bitmap& image) const;
  void OnObjectSnapshot(const CRemotePacket& packet);
  void OnColorSnapshot(const CRemotePacket* packet);
  void OnSaveResult(std::uint32_t result);
  void SendSaveSnapshot();
  std::string InsideProgramFolder(const std::string& storedPath) const;

  const std::string m_programFolder;
  CRemoteConnection& m_server;
  CRemoteConnection& m_client;
  app::Prompts& m_prompts;
  RemoteLibraryHost m_noHost;
  RemoteLibraryHost* m_host = &m_noHost;
  CImageCache m_cache;
  app::CDib24Bitmap m_still;  // the last object snapshot
  // Robot: the link of a controller's pending request (0: none): it asked for an object
  // snapshot, or its colour button waits.
  std::uint64_t m_objectSnapshotLink = 0;
  std::uint64_t m_colorSnapshotLink = 0;
  app::CameraColorPick* m_colorPick = nullptr;
  bool m_snapshotAsked = false;          // controlling PC: this PC asked for one
  bool m_indexListed = false;            // controlling PC: the robot's listing sent an index
  bool m_inCapture = false;              // controlling PC: the Capture Object dialog is open
  std::unique_ptr<app::CObjectLibraryEntry> m_pendingEntry;
  ImageRequest* m_pendingImage = nullptr;
  std::string m_pendingImageName;        // the picture m_pendingImage waits for
  std::set<std::string> m_picturesAsked;  // controlling PC: full pictures fetched for distances
};

}  // namespace orvo::remote
