#pragma once
// CObjectLibrary, the object image library: the objects the robot can recognise, newest first
// (index 0 = newest), shown in the main window's combo box of thumbnails (1077) and stored in
// the index file objects/orvolib.ini (library_index.h). The recognition engine knows an object
// by its tag, its position counted from the oldest entry: count - 1 - index.
//
// On a PC that controls a robot the list mirrors the robot's library and its images stay on
// the robot (`imagesElsewhere`): images are then not read from files. GUI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog/control_host.h"
#include "app/dialog/prompts.h"
#include "app/images/dib24_bitmap.h"
#include "app/main_window/control_ids.h"
#include "app/objects/object_library_entry.h"

namespace orvo::app {

inline constexpr int kObjectLibraryCombo = ids::kObjectLibrary;
inline constexpr const char* kIndexPathTooLong =
    "Image library file name is too long, must be less than %d characters";
inline constexpr const char* kCannotReadIndex = "Could not read object library file %s: %s.";
inline constexpr const char* kIndexReadEmpty =
    "The object library file %s holds no object that could be read. It is kept as it is, and no object "
    "added now can be saved.";
inline constexpr const char* kConfirmDeleteObject = "Are you sure you want to delete object %s?";
inline constexpr const char* kConfirmDeleteImageFile = "Would you like to delete the object's image file,\n%s ?";
inline constexpr const char* kCannotDeleteImageFile =
    "Unable to delete file %s.\nIt may be in use by another application,\nor read only.";
inline constexpr const char* kBarInField = "Names, file names and phrases cannot contain the character '|'.";

// The object dialogs, which the library runs on its entries. Until they are attached every
// dialog counts as cancelled.
class ObjectDialogs {
 public:
  virtual ~ObjectDialogs() = default;
  // The Capture Object (capture) or Modify Object dialog on the entry's fields; true on OK
  // with the fields copied back. `libraryIndex`: the object's place in the library (Modify),
  // -1 for a new one.
  virtual bool EditEntry(bool capture, CObjectLibraryEntry& entry, int libraryIndex) = 0;
  // The Add Object dialog: true on OK with a name and an image file filled in.
  virtual bool AddObject(CObjectLibraryEntry& entry) = 0;
};

class CObjectLibrary {
 public:
  // `programFolder` (with its trailing slash) resolves relative image files; `controls` holds
  // the combo box.
  CObjectLibrary(ControlHost& controls, Prompts& prompts, std::string programFolder);
  ~CObjectLibrary();
  CObjectLibrary(const CObjectLibrary&) = delete;
  CObjectLibrary& operator=(const CObjectLibrary&) = delete;

  void SetDialogs(ObjectDialogs* dialogs) { m_dialogs = dialogs; }

  // --- The index file ---
  // Clears the list and reads the index. An entry whose image cannot be read stays in its
  // place (shown without its image, never trained from it), so every object keeps its engine
  // tag; the files that could not be read are named in one message. False for a missing file
  // and, with a message, for a file that cannot be read. A file that cannot be read, or that
  // has text but gives no entry, is never written over afterwards (WriteIndex refuses it).
  bool ReadIndex(const std::string& path, bool imagesElsewhere);
  // Clears the list and reads the index from the text of an index file (or of a settings file
  // that holds the section); true when the text has the section.
  bool ReadIndexText(const std::string& text);
  // Writes the index through a temporary file renamed over the old one; false on a file error
  // or for a file whose read failed (see ReadIndex), which is logged.
  bool WriteIndex(const std::string& path) const;
  // The index file read last could not be read, or gave nothing though it holds text.
  bool IndexProtected() const { return !m_protectedIndexPath.empty(); }
  bool IndexLoaded() const { return m_bIndexLoaded; }
  bool ImagesElsewhere() const { return m_bImagesElsewhere; }

  // --- Adding ---
  // A new entry with its image read from `imageFile` (unless images live elsewhere: "Could not
  // read image file %s." when it cannot be read, and nothing is added), at the front or the
  // end. False also when a field holds "|" or a line break (with a message).
  bool AddNewEntry(const std::string& imageFile, const std::string& name, bool trained, float distance,
                   int unit, int trainedSize, const std::string& soundFile, const std::string& phrase,
                   bool atHead);
  // A captured image as a new object "Object%02d", edited in the Capture Object dialog; added
  // at the front on OK, the number given back on Cancel.
  bool AddFromImage(const CDib24Bitmap& image, int preferredUnit);
  std::unique_ptr<CObjectLibraryEntry> NewEntryFromImage(const CDib24Bitmap& image, int preferredUnit);
  std::unique_ptr<CObjectLibraryEntry> ConfirmNewEntry(std::unique_ptr<CObjectLibraryEntry> entry);
  // Front of the list, untrained. False (entry dropped, message shown) when a field holds "|".
  bool AddEntry(std::unique_ptr<CObjectLibraryEntry> entry);
  // The Add Object dialog until OK with a readable image, or Cancel.
  bool AddViaDialog();

  // --- Changing ---
  // The Modify Object dialog on the selected entry; true when confirmed.
  bool ModifySelected();
  // Asks, then deletes the selected entry (and, when asked, its image file); afterwards no
  // entry is selected, so that no behaviour edited meanwhile takes another object's name in
  // the deleted one's place. Deleting a trained
  // entry makes every other one untrained (the engine cannot drop one model); deleting an
  // untrained one shifts the tags of the newer entries, so when any newer one is trained all
  // are made untrained too and the engine is rebuilt from the images.
  bool DeleteSelected();
  // Removes entry `index` without asking (the same training rules as DeleteSelected).
  bool DeleteEntry(int index);
  // Deletes every entry; empties the combo box when asked.
  void Clear(bool resetCombo);

  // --- Access (index 0 = newest) ---
  int Count() const { return static_cast<int>(m_entries.size()); }
  CObjectLibraryEntry* GetEntry(int index) const;
  CObjectLibraryEntry* GetSelectedEntry() const;
  std::string GetSelectedName() const;
  int IndexOf(const CObjectLibraryEntry* entry) const;
  int FindByName(const std::string& name) const;  // without regard to case; -1 when absent
  int TagOf(int index) const { return Count() - 1 - index; }
  int NextID() const { return m_nextID; }

  // --- Training state ---
  int UntrainedCount() const;
  // Untrained entries that have an image to train from.
  int TrainableCount() const;
  void MarkAllUntrained();
  void MarkAllTrained();
  void MarkTrained(CObjectLibraryEntry* entry, int trainedSize);
  // The object's full image: the one the entry holds, else read again from its file (only the
  // thumbnail stays in memory). False, with `image` empty, when there is none to be had.
  bool ReadFullImage(const CObjectLibraryEntry& entry, CDib24Bitmap* image) const;

  // Rebuilds the combo box's items from the list, keeping the selection.
  void RefreshCombo();
  // The absolute path of a stored image file name.
  std::string ResolvePath(const std::string& storedPath) const;

 private:
  bool FieldsAcceptable(const CObjectLibraryEntry& entry);
  void InsertEntry(std::unique_ptr<CObjectLibraryEntry> entry, bool atHead);
  std::unique_ptr<CObjectLibraryEntry> MakeEntry(const std::string& imageFile, const std::string& name, bool trained,
                                                 float distance, int unit, int trainedSize,
                                                 const std::string& soundFile, const std::string& phrase) const;

  ControlHost& m_controls;
  Prompts& m_prompts;
  const std::string m_programFolder;
  ObjectDialogs* m_dialogs = nullptr;
  std::vector<std::unique_ptr<CObjectLibraryEntry>> m_entries;  // newest first
  int m_nextID = 1;
  bool m_bImagesElsewhere = false;
  bool m_bIndexLoaded = false;
  std::string m_protectedIndexPath;  // an index file that must not be written over
};

}  // namespace orvo::app
