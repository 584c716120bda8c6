#pragma once
// CObjectDlg, the dialog in which the user adds an object from an image file (Add Object),
// names a captured image (Capture Object) or changes an object (Modify Object). In Capture mode
// the image file, sound file and phrase follow the name until the user edits them; OK checks
// the fields and, when capturing, saves the image under the file name. GUI thread only.

#include <functional>
#include <string>

#include "app/dialog/control_host.h"
#include "app/dialog/dialog_frame.h"
#include "app/dialog/prompts.h"
#include "app/images/dib24_bitmap.h"
#include "app/objects/feature_list.h"
#include "app/objects/object_library.h"

namespace orvo::app {

enum class ObjectDlgMode { Add = 0, Modify = 1, Capture = 2 };

inline constexpr const char* kNameNotAllowed =
    "The object name is empty or contains\ncharacters which are not allowed (| or ;).";
inline constexpr const char* kNameTaken = "There is already an object with this name.\nPlease choose a different name.";
inline constexpr const char* kDistanceMissing = "You must enter the distance from\nthe camera to the object in the image.";
inline constexpr const char* kFileTaken = "There is already a file with this name.\nPlease choose a different name.";
inline constexpr std::size_t kMaxImageFileName = 260;

// The dialog's fields as its controls show them.
struct ObjectDlgFields {
  std::string imageFile;
  std::string name;
  std::string distance;  // the distance as text
  int unit = -1;         // DistanceUnit; -1 none chosen
  std::string soundFile;
  std::string phrase;
};

// What the dialog uses besides its controls.
struct ObjectDlgEnvironment {
  Prompts& prompts;
  const CObjectLibrary& library;
  std::string programFolder;                      // with its trailing slash
  std::function<void(int)> storePreferredUnit;   // PreferredDistanceUnits
  std::function<bool()> soundPlayerAttached;      // null: no player, Try It stays disabled
  std::function<void(const std::string& soundFile, const std::string& phrase)> tryIt;
  // The recognition features of the object at a library index (false, with a text or not).
  std::function<bool(int, CFeatureList*, std::string*)> objectFeatures;
  std::function<void(const CDib24Bitmap&)> viewImage;  // the View Object window
  // Fetches the full picture of a robot's object (its image path) from the robot; null: not
  // possible. The dialog takes it (ReceiveImage).
  std::function<bool(const std::string& imageFile, CDib24Bitmap& image)> downloadImage;
};

class CObjectDlg {
 public:
  // `image`: the captured image (Capture), the object's image (Modify), empty (Add).
  CObjectDlg(ControlHost& controls, DialogFrame& frame, ObjectDlgEnvironment& environment, ObjectDlgMode mode,
             ObjectDlgFields fields, CDib24Bitmap image);

  // Modify mode: the object's training state, thumbnail flag and library index.
  void SetEntryState(bool trained, bool thumbnailOnly, int libraryIndex);

  void OnInitDialog();
  // A button (OK, Cancel, the browse, view and Try It buttons).
  void OnCommand(int id);
  // An edit's text changed (by the user or by the dialog itself).
  void OnEditChange(int id);
  void OnOK();
  void ReceiveImage(const CDib24Bitmap& image) { m_image.Copy(image); m_bThumbnailOnly = false; }

  const ObjectDlgFields& Fields() const { return m_fields; }
  const CDib24Bitmap& Image() const { return m_image; }
  static const char* Caption(ObjectDlgMode mode);

 private:
  void ControlsToData();
  void DataToControls();
  void ProposeNames();
  void NoteEdited(int id, const std::string& automatic, bool& edited);
  void UpdateTryIt();
  void OnBrowseImage();
  void OnBrowseSound();
  void ShowObjectImage(bool features);
  bool SaveCapturedImage();
  std::string ProgramRelative(const std::string& path) const;

  ControlHost& m_controls;
  DialogFrame& m_frame;
  ObjectDlgEnvironment& m_env;
  const ObjectDlgMode m_mode;
  ObjectDlgFields m_fields;
  CDib24Bitmap m_image;
  bool m_bTrained = false;
  bool m_bThumbnailOnly = false;
  int m_libraryIndex = -1;
  std::string m_originalName;
  bool m_bImageEdited = false;
  bool m_bSoundEdited = false;
  bool m_bPhraseEdited = false;
  std::string m_autoImage;
  std::string m_autoSound;
  std::string m_autoPhrase;
  bool m_bSettingControls = false;
};

}  // namespace orvo::app
