/*
 * Runs the object dialog in its three modes. OnInitDialog fills the controls from m_fields and
 * enables those the mode allows; afterwards OnCommand and OnEditChange react to the user. While
 * the dialog is open the controls hold the current texts, and m_fields catches up only when
 * ControlsToData is called. OnOK reads the controls, checks them and ends the dialog, after which
 * Fields() and Image() give the result. In Capture mode the three automatic texts and their edited
 * flags decide which fields still follow the name.
 */
#include "app/object_dialogs/object_dlg.h"

#include <sys/stat.h>

#include "app/images/image_file.h"
#include "app/object_dialogs/feature_view.h"
#include "app/object_dialogs/image_browse.h"
#include "app/object_dialogs/object_dlg_layout.h"
#include "app/objects/default_names.h"
#include "platform/number_text.h"
#include "platform/text_case.h"

namespace orvo::app {
namespace {

using namespace object_dlg_ids;

// The position in this list is the unit number kept in m_fields.unit, so selection 2 is Meters.
// Reordering the names would change the meaning of stored units.
constexpr const char* kUnitNames[] = {"Feet", "Inches", "Meters", "Centimeters"};

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool EndsWithIgnoringCase(const std::string& text, std::string_view ending) {
  // The size test comes first because the subtraction below would wrap for a text shorter than the
  // ending.
  return text.size() >= ending.size() &&
         platform::EqualsIgnoringCase(std::string_view(text).substr(text.size() - ending.size()), ending);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so even a dangling symbolic link counts as a taken name.
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

CObjectDlg::CObjectDlg(ControlHost& controls, DialogFrame& frame, ObjectDlgEnvironment& environment,
                       ObjectDlgMode mode, ObjectDlgFields fields, CDib24Bitmap image)
    : m_controls(controls),
      m_frame(frame),
      m_env(environment),
      m_mode(mode),
      m_fields(std::move(fields)),
      m_image(std::move(image)) {}

// Call this before OnInitDialog, which reads the training state to enable View Features.
void CObjectDlg::SetEntryState(bool trained, bool thumbnailOnly, int libraryIndex) {
  m_bTrained = trained;
  m_bThumbnailOnly = thumbnailOnly;
  m_libraryIndex = libraryIndex;
}

const char* CObjectDlg::Caption(ObjectDlgMode mode) {
  switch (mode) {
    case ObjectDlgMode::Add: return "Add Object";
    case ObjectDlgMode::Modify: return "Modify Object";
    case ObjectDlgMode::Capture: return "Capture Object";
  }
  return "";
}

void CObjectDlg::OnInitDialog() {
  m_frame.SetTitle(Caption(m_mode));
  m_controls.ResetItems(kUnit);
  // The list must be filled before DataToControls selects an entry in it.
  for (const char* unit : kUnitNames) m_controls.AddItem(kUnit, unit);
  DataToControls();
  // Kept for two uses: ProposeNames passes it to the default name functions, and OnOK lets an
  // object keep its own name.
  m_originalName = m_fields.name;
  switch (m_mode) {
    case ObjectDlgMode::Add:
      m_controls.Enable(kImageFile, true);
      m_controls.Enable(kBrowseImage, true);
      m_controls.Enable(kViewFeatures, false);
      break;
    case ObjectDlgMode::Capture:
      m_controls.Enable(kImageFile, true);
      m_controls.Enable(kBrowseImage, false);
      m_controls.Enable(kViewFeatures, false);
      ProposeNames();
      break;
    case ObjectDlgMode::Modify:
      m_controls.Enable(kImageFile, false);
      m_controls.Enable(kBrowseImage, false);
      m_controls.Enable(kViewFeatures, m_bTrained);
      break;
  }
  m_controls.Enable(kBrowseSound, !m_env.library.ImagesElsewhere());
  UpdateTryIt();
}

void CObjectDlg::DataToControls() {
  // Setting a text may report an edit change. Without this guard OnEditChange could take the
  // initial texts for user edits, and in Add mode drop the image.
  m_bSettingControls = true;
  m_controls.SetText(kImageFile, m_fields.imageFile);
  m_controls.SetText(kName, m_fields.name);
  m_controls.SetText(kDistance, m_fields.distance);
  m_controls.SetSelection(kUnit, m_fields.unit >= 0 && m_fields.unit < 4 ? m_fields.unit : -1);
  m_controls.SetText(kSoundFile, m_fields.soundFile);
  m_controls.SetText(kPhrase, m_fields.phrase);
  m_bSettingControls = false;
}

void CObjectDlg::ControlsToData() {
  m_fields.imageFile = m_controls.GetText(kImageFile);
  m_fields.name = m_controls.GetText(kName);
  m_fields.distance = m_controls.GetText(kDistance);
  m_fields.unit = m_controls.GetSelection(kUnit);
  m_fields.soundFile = m_controls.GetText(kSoundFile);
  m_fields.phrase = m_controls.GetText(kPhrase);
}

void CObjectDlg::ProposeNames() {
  const std::string name = Trimmed(m_controls.GetText(kName));
  if (!m_bImageEdited) {
    // The proposal is stored before the control is set, so that a change reported by SetText
    // compares equal in NoteEdited and the field goes on following the name.
    m_autoImage = DefaultImageFile(name, m_originalName);
    m_controls.SetText(kImageFile, m_autoImage);
  }
  if (!m_bSoundEdited) {
    m_autoSound = DefaultSoundFile(name, m_originalName);
    m_controls.SetText(kSoundFile, m_autoSound);
  }
  if (!m_bPhraseEdited) {
    m_autoPhrase = DefaultPhrase(name, m_originalName);
    m_controls.SetText(kPhrase, m_autoPhrase);
  }
}

void CObjectDlg::NoteEdited(int id, const std::string& automatic, bool& edited) {
  // The flag is never cleared here: typing the proposal back does not make the field follow the
  // name again. A change of case alone does not count as an edit.
  if (!edited && !platform::EqualsIgnoringCase(m_controls.GetText(id), automatic)) edited = true;
}

void CObjectDlg::OnEditChange(int id) {
  if (m_bSettingControls) return;
  switch (id) {
    case kName:
      if (m_mode == ObjectDlgMode::Capture) {
        ProposeNames();
        UpdateTryIt();
      }
      break;
    case kImageFile:
      NoteEdited(id, m_autoImage, m_bImageEdited);
      // In Add mode the image belongs to the file named in the control. Emptying it makes the next
      // view load the new file instead of showing the old picture.
      if (m_mode == ObjectDlgMode::Add) m_image = CDib24Bitmap();
      break;
    case kSoundFile:
      NoteEdited(id, m_autoSound, m_bSoundEdited);
      UpdateTryIt();
      break;
    case kPhrase:
      NoteEdited(id, m_autoPhrase, m_bPhraseEdited);
      UpdateTryIt();
      break;
    default:
      break;
  }
}

void CObjectDlg::UpdateTryIt() {
  const bool player = m_env.soundPlayerAttached && m_env.soundPlayerAttached();
  const bool something = !Trimmed(m_controls.GetText(kSoundFile)).empty() ||
                         !Trimmed(m_controls.GetText(kPhrase)).empty();
  m_controls.Enable(kTryIt, player && something);
}

void CObjectDlg::OnCommand(int id) {
  switch (id) {
    case kOk: OnOK(); break;
    case kCancel: m_frame.EndDialog(kCancel); break;
    case kBrowseImage: OnBrowseImage(); break;
    case kBrowseSound: OnBrowseSound(); break;
    case kView: ShowObjectImage(false); break;
    case kViewFeatures: ShowObjectImage(true); break;
    case kTryIt:
      if (m_env.tryIt) m_env.tryIt(Trimmed(m_controls.GetText(kSoundFile)), Trimmed(m_controls.GetText(kPhrase)));
      break;
    default: break;
  }
}

void CObjectDlg::OnBrowseImage() {
  // Brings m_fields up to date so that the file dialog starts at the name now in the control.
  ControlsToData();
  const auto chosen = BrowseForFile(m_env.prompts, ImageBrowseRequest(m_fields.imageFile, m_env.programFolder),
                                    m_env.programFolder);
  if (chosen) m_controls.SetText(kImageFile, *chosen);
}

void CObjectDlg::OnBrowseSound() {
  const auto chosen = BrowseForFile(m_env.prompts, SoundBrowseRequest(m_env.programFolder), m_env.programFolder);
  if (chosen) m_controls.SetText(kSoundFile, *chosen);
}

// Obtains the picture first, then shows it plain or with the feature circles. A local library
// loads the file only if no image is held; a library with its images elsewhere downloads it, also
// when just a thumbnail is held.
void CObjectDlg::ShowObjectImage(bool features) {
  if (!m_env.library.ImagesElsewhere()) {
    if (m_image.IsEmpty() &&
        !LoadImageFile(&m_image, m_env.library.ResolvePath(m_controls.GetText(kImageFile)), false, &m_env.prompts)) {
      return;
    }
  } else if (m_image.IsEmpty() || m_bThumbnailOnly) {
    CDib24Bitmap downloaded;
    if (!m_env.downloadImage || !m_env.downloadImage(m_fields.imageFile, downloaded)) return;
    // Also clears the thumbnail flag, so a second view uses the held image without another
    // download.
    ReceiveImage(downloaded);
  }
  if (!features) {
    if (m_env.viewImage) m_env.viewImage(m_image);
    return;
  }
  CFeatureList list;
  std::string error;
  if (!m_env.objectFeatures || !m_env.objectFeatures(m_libraryIndex, &list, &error)) {
    if (!error.empty()) m_env.prompts.Notify(error);
    return;
  }
  if (m_env.viewImage) m_env.viewImage(FeatureImage(m_image, list));
}

// Each failed check returns with the dialog still open, so the user can correct the field. Saving
// a captured image comes after the checks because it writes a file: a missing distance, for
// example, must not leave one behind.
void CObjectDlg::OnOK() {
  ControlsToData();
  if (m_fields.imageFile.size() >= kMaxImageFileName) {
    m_env.prompts.Notify(platform::FormatC(128, kIndexPathTooLong, static_cast<int>(kMaxImageFileName)));
    return;
  }
  m_fields.name = Trimmed(m_fields.name);
  // Shows the trimmed name, so the user sees the text that is being checked.
  m_controls.SetText(kName, m_fields.name);
  if (m_fields.name.empty() || m_fields.name.find_first_of("|;") != std::string::npos) {
    m_env.prompts.Notify(kNameNotAllowed);
    return;
  }
  // The index file separates its fields with "|": a bar in any of these would shift or cut them.
  for (const std::string* field : {&m_fields.imageFile, &m_fields.soundFile, &m_fields.phrase}) {
    if (field->find('|') != std::string::npos) {
      m_env.prompts.Notify(kBarInField);
      return;
    }
  }
  // The library is asked only if the name differs by more than case; otherwise changing "Cup" to
  // "cup" could be refused because of the object itself.
  if (!platform::EqualsIgnoringCase(m_fields.name, m_originalName) && m_env.library.FindByName(m_fields.name) >= 0) {
    m_env.prompts.Notify(kNameTaken);
    return;
  }
  // Loads the file even if it was viewed before, so OK succeeds only with an image that can be
  // read now. There is no message here; the loader is given the prompts.
  if (m_mode == ObjectDlgMode::Add &&
      !LoadImageFile(&m_image, m_env.library.ResolvePath(m_fields.imageFile), false, &m_env.prompts)) {
    return;
  }
  // Zero counts as missing, in line with the empty text shown for a distance of 0.
  if (platform::ParseDouble(m_fields.distance) == 0.0 || m_fields.unit < 0) {
    m_env.prompts.Notify(kDistanceMissing);
    return;
  }
  if (m_mode == ObjectDlgMode::Capture && !SaveCapturedImage()) return;
  if (m_env.storePreferredUnit) m_env.storePreferredUnit(m_fields.unit);
  m_frame.EndDialog(kOk);
}

// The ending picks the format, ignoring case. An ending not handled here is kept and extended, so
// "cup.jpg" becomes "cup.jpg.bmp" and is written as a bitmap. The final name goes into both
// m_fields and the control.
bool CObjectDlg::SaveCapturedImage() {
  std::string file = Trimmed(m_fields.imageFile);
  int format = kImageBmp;
  if (EndsWithIgnoringCase(file, ".tif")) {
    format = kImageTiff;
  } else if (EndsWithIgnoringCase(file, ".png")) {
    format = kImagePng;
  } else if (!EndsWithIgnoringCase(file, ".bmp")) {
    file += ".bmp";
  }
  m_fields.imageFile = file;
  m_controls.SetText(kImageFile, file);
  // With the images elsewhere only the name is settled here; no local file is checked or written.
  if (m_env.library.ImagesElsewhere()) return true;
  const std::string path = m_env.library.ResolvePath(file);
  if (FileExists(path)) {
    m_env.prompts.Notify(kFileTaken);
    return false;
  }
  return SaveImageFile(m_image, format, path, 75, 0, false, &m_env.prompts);
}

}  // namespace orvo::app
