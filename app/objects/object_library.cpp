/*
 * Keeps the list of recognisable objects in step with the combo box, the index file and the
 * training state. Reading an index gives entries that hold thumbnails, and WriteIndex turns the
 * list back into index text. New objects come from a captured image or from the Add Object dialog,
 * and both ways end in InsertEntry. Positions carry meaning: the list runs newest first, the combo
 * box repeats that order, and an entry's engine tag is counted from the end. ReadIndex also
 * decides whether WriteIndex may later replace the same file.
 */
#include "app/objects/object_library.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "app/app_log.h"
#include "app/images/image_file.h"
#include "app/objects/library_index.h"
#include "platform/ini_document.h"
#include "platform/number_text.h"
#include "platform/program_folder.h"
#include "platform/text_case.h"
#include "platform/text_file.h"

namespace orvo::app {
namespace {

// Allows 256 characters for the message's own words on top of the value. The format must hold
// exactly one "%s" and no other conversion.
std::string Format(const char* format, const std::string& value) {
  return platform::FormatC(value.size() + 256, format, value.c_str());
}

}  // namespace

// Shrinks by box averaging: an output pixel is the rounded mean of the source rectangle it covers.
// The products are taken in 64 bits because a side times a scale can overflow an int.
CDib24Bitmap MakeThumbnail(const CDib24Bitmap& image) {
  const int width = image.Width();
  const int height = image.Height();
  if (width <= kThumbnailWidth && height <= kThumbnailHeight) return image;
  // The larger of the two shrink factors, so that both sides fit.
  const bool byWidth = static_cast<long long>(width) * kThumbnailHeight >= static_cast<long long>(height) * kThumbnailWidth;
  // One side takes its limit and the other follows the proportions. For 640 x 480, 640 * 84 =
  // 53760 is less than 480 * 128 = 61440, so the height rules: 84 rows and 640 * 84 / 480 = 112
  // columns.
  const int outWidth = byWidth ? kThumbnailWidth
                               : std::max(1, static_cast<int>(static_cast<long long>(width) * kThumbnailHeight / height));
  // A very flat image would round down to no rows: 10000 x 10 gives 10 * 128 / 10000 = 0, which is
  // raised to 1.
  const int outHeight = byWidth ? std::max(1, static_cast<int>(static_cast<long long>(height) * kThumbnailWidth / width))
                                : kThumbnailHeight;
  CDib24Bitmap thumbnail(outWidth, outHeight);
  for (int y = 0; y < outHeight; ++y) {
    // Neighbouring bands share their boundary, so no source row is skipped or counted twice: with
    // 480 rows shrunk to 84, row 0 covers 0 to 4 and row 1 covers 5 to 10. The columns are split
    // the same way.
    const int top = static_cast<int>(static_cast<long long>(y) * height / outHeight);
    const int bottom = std::max(top + 1, static_cast<int>(static_cast<long long>(y + 1) * height / outHeight));
    std::uint8_t* out = thumbnail.TopRow(y);
    for (int x = 0; x < outWidth; ++x, out += 3) {
      const int left = static_cast<int>(static_cast<long long>(x) * width / outWidth);
      const int right = std::max(left + 1, static_cast<int>(static_cast<long long>(x + 1) * width / outWidth));
      std::uint64_t sums[3] = {0, 0, 0};
      for (int sy = top; sy < bottom; ++sy) {
        const std::uint8_t* in = image.TopRow(sy) + 3 * left;
        for (int sx = left; sx < right; ++sx, in += 3) {
          for (int c = 0; c < 3; ++c) sums[c] += in[c];
        }
      }
      const std::uint64_t count = static_cast<std::uint64_t>(bottom - top) * static_cast<std::uint64_t>(right - left);
      // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives (7 + 1) / 2 = 4.
      // The count is at least 1, because a band spans at least one row and one column.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((sums[c] + count / 2) / count);
    }
  }
  return thumbnail;
}

// The recorded size is that of the full image, not of the thumbnail, and HasImage goes by it.
// Without `keepFull` a full image held from before is dropped as well.
void CObjectLibraryEntry::SetImage(const CDib24Bitmap& full, bool keepFull) {
  m_imageWidth = full.Width();
  m_imageHeight = full.Height();
  m_image = MakeThumbnail(full);
  m_fullImage = keepFull ? full : CDib24Bitmap();
}

// The full image must go too, since ReadFullImage looks at it before it asks HasImage.
void CObjectLibraryEntry::ClearImage() {
  m_imageWidth = 0;
  m_imageHeight = 0;
  m_image = CDib24Bitmap();
  m_fullImage = CDib24Bitmap();
}

CObjectLibrary::CObjectLibrary(ControlHost& controls, Prompts& prompts, std::string programFolder)
    : m_controls(controls), m_prompts(prompts), m_programFolder(std::move(programFolder)) {}

CObjectLibrary::~CObjectLibrary() = default;

// An empty name stays empty instead of turning into the program folder itself. The folder is
// joined without adding a slash, so it has to end in one.
std::string CObjectLibrary::ResolvePath(const std::string& storedPath) const {
  const std::string native = platform::NativePath(storedPath);
  if (native.empty() || native.front() == '/') return native;
  return m_programFolder + native;
}

bool CObjectLibrary::ReadIndex(const std::string& path, bool imagesElsewhere) {
  // Set before the text is parsed, because ReadIndexText looks at it to decide whether to load
  // image files.
  m_bImagesElsewhere = imagesElsewhere;
  m_bIndexLoaded = true;
  m_protectedIndexPath.clear();
  Clear(true);
  const platform::FileContents contents = platform::ReadWholeFile(path);
  // A missing file is not protected, so a later WriteIndex can create it.
  if (contents.status == platform::FileContents::Status::Missing) return false;
  if (contents.status != platform::FileContents::Status::Ok) {
    m_protectedIndexPath = path;
    const std::string reason = std::strerror(contents.error);
    m_prompts.Notify(platform::FormatC(path.size() + reason.size() + 64, kCannotReadIndex, path.c_str(), reason.c_str()),
                     PromptIcon::Exclamation);
    return false;
  }
  ReadIndexText(contents.text);
  // Catches a file that was read but yielded nothing, such as one with EntryCount=3 and no entry
  // lines. Saving the empty list over it would lose whatever it still holds.
  if (Count() == 0 && ClaimsEntries(contents.text)) {
    m_protectedIndexPath = path;
    m_prompts.Notify(Format(kIndexReadEmpty, path), PromptIcon::Exclamation);
  }
  return true;
}

bool CObjectLibrary::ReadIndexText(const std::string& text) {
  Clear(true);
  if (!HasLibraryIndexSection(text)) return false;
  // The current number goes in as the fallback, so an index without NextID does not restart the
  // numbering.
  const LibraryIndex index = ParseLibraryIndex(text, m_nextID);
  m_nextID = index.nextID;
  std::string unreadable;
  CDib24Bitmap image;  // one full image at a time: only its thumbnail stays
  for (const IndexEntry& e : index.entries) {
    auto entry = MakeEntry(e.imageFile, e.name, e.trained, e.distance, e.distanceUnit, e.trainedSize, e.soundFile,
                           e.phrase);
    // The entry stays without its image: dropping it would give the newer entries the engine
    // tags of others.
    if (!m_bImagesElsewhere) {
      if (LoadImageFile(&image, ResolvePath(e.imageFile), true, nullptr)) {
        entry->SetImage(image, false);
      } else {
        unreadable += (unreadable.empty() ? "" : "\n") + Format(kCouldNotReadImageFile, e.imageFile);
      }
    }
    // Appended directly, since the parsed entries are already newest first; InsertEntry would
    // rebuild the combo box once per object.
    m_entries.push_back(std::move(entry));
  }
  RefreshCombo();
  if (!unreadable.empty()) m_prompts.Notify(unreadable);
  return true;
}

bool CObjectLibrary::WriteIndex(const std::string& path) const {
  // The refusal covers the path whose read failed; the list can still be written to a different
  // one.
  if (!m_protectedIndexPath.empty() && path == m_protectedIndexPath) {
    LogPrintf("The object library file %s was not read at start; it is not written over.", path.c_str());
    return false;
  }
  LibraryIndex index;
  index.nextID = m_nextID;
  for (const auto& entry : m_entries) {
    // The values are matched to IndexEntry by position. Several neighbours share a type, so a
    // change of the field order there could compile and still store values in the wrong fields.
    index.entries.push_back(IndexEntry{entry->m_name, entry->m_imageFile, entry->m_bTrained, entry->m_soundFile,
                                       entry->m_distance, entry->m_distanceUnit, entry->m_trainedSize,
                                       entry->m_phrase});
  }
  return platform::WriteFileAtomically(path, FormatLibraryIndex(index));
}

// Covers the four free-text fields that go into an index line, and stops at the first bad one so
// that one message appears.
bool CObjectLibrary::FieldsAcceptable(const CObjectLibraryEntry& entry) {
  for (const std::string* field : {&entry.m_name, &entry.m_imageFile, &entry.m_soundFile, &entry.m_phrase}) {
    if (!FieldAcceptable(*field)) {
      m_prompts.Notify(kBarInField, PromptIcon::Exclamation);
      return false;
    }
  }
  return true;
}

// Adding at the head keeps the existing tags: with 3 entries, index 0 has tag 2, and after the
// insertion it is index 1 of 4, again tag 2. Adding at the end raises the tag of each entry
// already there by one.
void CObjectLibrary::InsertEntry(std::unique_ptr<CObjectLibraryEntry> entry, bool atHead) {
  if (atHead) {
    m_entries.insert(m_entries.begin(), std::move(entry));
  } else {
    m_entries.push_back(std::move(entry));
  }
  RefreshCombo();
}

std::unique_ptr<CObjectLibraryEntry> CObjectLibrary::MakeEntry(const std::string& imageFile, const std::string& name,
                                                               bool trained, float distance, int unit,
                                                               int trainedSize, const std::string& soundFile,
                                                               const std::string& phrase) const {
  auto entry = std::make_unique<CObjectLibraryEntry>();
  entry->m_name = name;
  entry->m_imageFile = imageFile;
  entry->m_bTrained = trained;
  entry->m_distance = distance;
  entry->m_distanceUnit = unit;
  entry->m_trainedSize = trainedSize;
  entry->m_soundFile = soundFile;
  entry->m_phrase = phrase;
  return entry;
}

// The checks that can refuse the entry come before InsertEntry, so a failure leaves the list and
// the combo box as they were.
bool CObjectLibrary::AddNewEntry(const std::string& imageFile, const std::string& name, bool trained,
                                 float distance, int unit, int trainedSize, const std::string& soundFile,
                                 const std::string& phrase, bool atHead) {
  auto entry = MakeEntry(imageFile, name, trained, distance, unit, trainedSize, soundFile, phrase);
  if (!FieldsAcceptable(*entry)) return false;
  if (!m_bImagesElsewhere) {
    CDib24Bitmap image;
    if (!LoadImageFile(&image, ResolvePath(imageFile), true, nullptr)) {
      m_prompts.Notify(Format(kCouldNotReadImageFile, imageFile));
      return false;
    }
    entry->SetImage(image, false);
  }
  InsertEntry(std::move(entry), atHead);
  return true;
}

std::unique_ptr<CObjectLibraryEntry> CObjectLibrary::NewEntryFromImage(const CDib24Bitmap& image,
                                                                       int preferredUnit) {
  auto entry = std::make_unique<CObjectLibraryEntry>();
  // The number is used up here, before the user has confirmed: with m_nextID at 7 the name is
  // "Object07" and the next number becomes 8.
  entry->m_name = platform::FormatC(32, "Object%02d", m_nextID++);
  entry->SetImage(image, true);  // until it is trained: the dialog saves it to its file
  entry->m_distanceUnit = preferredUnit;
  return entry;
}

// Second half of NewEntryFromImage. Cancelling steps the counter back by one, so no other number
// may be taken between the two calls. A null result means cancelled, and AddFromImage tests for it
// before AddEntry, which needs a real entry.
std::unique_ptr<CObjectLibraryEntry> CObjectLibrary::ConfirmNewEntry(std::unique_ptr<CObjectLibraryEntry> entry) {
  if (m_dialogs == nullptr || !m_dialogs->EditEntry(true, *entry, -1)) {
    --m_nextID;
    return nullptr;
  }
  return entry;
}

bool CObjectLibrary::AddFromImage(const CDib24Bitmap& image, int preferredUnit) {
  auto entry = ConfirmNewEntry(NewEntryFromImage(image, preferredUnit));
  return entry != nullptr && AddEntry(std::move(entry));
}

bool CObjectLibrary::AddEntry(std::unique_ptr<CObjectLibraryEntry> entry) {
  if (!FieldsAcceptable(*entry)) return false;
  // The engine has no model for a new object, whatever state the caller left in the entry.
  entry->m_bTrained = false;
  InsertEntry(std::move(entry), true);
  return true;
}

bool CObjectLibrary::AddViaDialog() {
  // Declared outside the loop so that after a refusal the dialog opens again with what was typed.
  CObjectLibraryEntry fields;
  while (m_dialogs != nullptr && m_dialogs->AddObject(fields)) {
    if (fields.m_name.empty() || fields.m_imageFile.empty()) {
      m_prompts.Notify("You must specify an object name and file name.");
      continue;
    }
    if (AddNewEntry(fields.m_imageFile, fields.m_name, false, fields.m_distance, fields.m_distanceUnit, 0,
                    fields.m_soundFile, fields.m_phrase, true)) {
      return true;
    }
  }
  return false;
}

bool CObjectLibrary::ModifySelected() {
  CObjectLibraryEntry* entry = GetSelectedEntry();
  if (entry == nullptr || m_dialogs == nullptr) return false;
  // The dialog works on a copy, so Cancel or an unacceptable field leaves the entry alone. The
  // result is assigned into the same object, which keeps its address, index and tag.
  CObjectLibraryEntry edited = *entry;
  if (!m_dialogs->EditEntry(false, edited, IndexOf(entry)) || !FieldsAcceptable(edited)) return false;
  *entry = std::move(edited);
  RefreshCombo();
  return true;
}

// Does not touch the combo box; DeleteSelected rebuilds it afterwards.
bool CObjectLibrary::DeleteEntry(int index) {
  if (index < 0 || index >= Count()) return false;
  const bool wasTrained = m_entries[static_cast<std::size_t>(index)]->m_bTrained;
  m_entries.erase(m_entries.begin() + index);
  // The engine keeps its models: a trained entry's model stays, and the newer entries' tags
  // move down by one. Either way the engine must be rebuilt when a model could now name the
  // wrong object.
  bool newerTrained = false;
  // After the erase the newer entries are those at 0 to index - 1. If the middle one of three
  // goes, the newest falls from tag 2 to tag 1, while the oldest keeps tag 0; trained older
  // entries alone therefore need no rebuild.
  for (int i = 0; i < index; ++i) newerTrained = newerTrained || m_entries[static_cast<std::size_t>(i)]->m_bTrained;
  if (wasTrained || newerTrained) MarkAllUntrained();
  return true;
}

bool CObjectLibrary::DeleteSelected() {
  const int index = m_controls.GetSelection(kObjectLibraryCombo);
  CObjectLibraryEntry* entry = GetEntry(index);
  if (entry == nullptr) return false;
  const MessageBoxRequest ask{Format(kConfirmDeleteObject, entry->m_name), PromptIcon::Question,
                              PromptButtons::YesNo};
  if (m_prompts.MessageBox(ask) != PromptAnswer::Yes) return false;
  // Copied now, because DeleteEntry frees the entry and the name is needed for the second
  // question.
  const std::string imageFile = entry->m_imageFile;
  DeleteEntry(index);
  // Must come before RefreshCombo, which would otherwise select the same position again and so a
  // different object.
  m_controls.SetSelection(kObjectLibraryCombo, -1);
  RefreshCombo();
  if (!m_bImagesElsewhere) {
    const MessageBoxRequest askFile{Format(kConfirmDeleteImageFile, imageFile), PromptIcon::Question,
                                    PromptButtons::YesNo};
    if (m_prompts.MessageBox(askFile) == PromptAnswer::Yes && ::unlink(ResolvePath(imageFile).c_str()) != 0) {
      m_prompts.Notify(Format(kCannotDeleteImageFile, imageFile));
    }
  }
  return true;
}

void CObjectLibrary::Clear(bool resetCombo) {
  m_entries.clear();
  if (resetCombo) m_controls.ResetItems(kObjectLibraryCombo);
}

// The library keeps ownership. The pointer survives insertions, which move only the owning
// pointers, but not the entry's deletion or Clear. An index of -1, meaning no selection, gives
// null.
CObjectLibraryEntry* CObjectLibrary::GetEntry(int index) const {
  return index >= 0 && index < Count() ? m_entries[static_cast<std::size_t>(index)].get() : nullptr;
}

CObjectLibraryEntry* CObjectLibrary::GetSelectedEntry() const {
  return GetEntry(m_controls.GetSelection(kObjectLibraryCombo));
}

std::string CObjectLibrary::GetSelectedName() const {
  const CObjectLibraryEntry* entry = GetSelectedEntry();
  return entry != nullptr ? entry->m_name : std::string();
}

// Compares addresses, not contents, so a copy of an entry is not found.
int CObjectLibrary::IndexOf(const CObjectLibraryEntry* entry) const {
  for (int i = 0; i < Count(); ++i) {
    if (m_entries[static_cast<std::size_t>(i)].get() == entry) return i;
  }
  return -1;
}

int CObjectLibrary::FindByName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    if (platform::EqualsIgnoringCase(m_entries[static_cast<std::size_t>(i)]->m_name, name)) return i;
  }
  return -1;
}

int CObjectLibrary::UntrainedCount() const {
  return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                        [](const auto& entry) { return !entry->m_bTrained; }));
}

// An entry whose image file could not be read counts as untrained in UntrainedCount but is left
// out here.
int CObjectLibrary::TrainableCount() const {
  return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& entry) {
    return !entry->m_bTrained && entry->HasImage();
  }));
}

void CObjectLibrary::MarkAllUntrained() {
  for (auto& entry : m_entries) entry->m_bTrained = false;
}

void CObjectLibrary::MarkAllTrained() {
  for (auto& entry : m_entries) entry->m_bTrained = true;
}

// An entry that is already trained keeps its recorded size; call MarkAllUntrained first to have a
// new size taken.
void CObjectLibrary::MarkTrained(CObjectLibraryEntry* entry, int trainedSize) {
  if (entry == nullptr || entry->m_bTrained) return;
  entry->m_bTrained = true;
  entry->m_trainedSize = trainedSize;
  // A snapshot's image is in its file by now: from here on it is read from there.
  if (!entry->m_fullImage.IsEmpty() && !entry->m_imageFile.empty() &&
      ::access(ResolvePath(entry->m_imageFile).c_str(), R_OK) == 0) {
    // Reached only when the file can be opened for reading; until then this may be the sole copy
    // of the image.
    entry->m_fullImage = CDib24Bitmap();
  }
}

bool CObjectLibrary::ReadFullImage(const CObjectLibraryEntry& entry, CDib24Bitmap* image) const {
  if (!entry.m_fullImage.IsEmpty()) {
    *image = entry.m_fullImage;
    return true;
  }
  *image = CDib24Bitmap();
  // Any held image was returned above, so what remains is the file, which is not on this machine
  // when the images live elsewhere.
  if (m_bImagesElsewhere || !entry.HasImage() || entry.m_imageFile.empty()) return false;
  return LoadImageFile(image, ResolvePath(entry.m_imageFile), true, nullptr) && !image->IsEmpty();
}

void CObjectLibrary::RefreshCombo() {
  // Read before the reset, which empties the box. The selection is put back by position, and the
  // items follow m_entries, so a combo index can serve directly as an entry index in GetEntry.
  const int selected = m_controls.GetSelection(kObjectLibraryCombo);
  m_controls.ResetItems(kObjectLibraryCombo);
  for (const auto& entry : m_entries) m_controls.AddItem(kObjectLibraryCombo, entry->m_name);
  if (selected >= 0 && selected < Count()) m_controls.SetSelection(kObjectLibraryCombo, selected);
}

}  // namespace orvo::app
