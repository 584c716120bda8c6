/*
 * Carries a library entry through the object dialog and back. FieldsOf turns the entry into the
 * texts the dialog edits, m_run shows the dialog, and CopyBack writes the result into the same
 * entry. The entry is changed only after m_run returns true, so a cancelled dialog leaves it as it
 * was.
 */
#include "app/object_dialogs/object_dialogs_service.h"

#include "platform/number_text.h"

namespace orvo::app {
namespace {

void CopyBack(const ObjectDlgFields& fields, CObjectLibraryEntry& entry) {
  entry.m_name = fields.name;
  entry.m_imageFile = fields.imageFile;
  // The distance comes back as text and is parsed here, the counterpart of the formatting in
  // FieldsOf.
  entry.m_distance = static_cast<float>(platform::ParseDouble(fields.distance));
  entry.m_distanceUnit = fields.unit;
  entry.m_soundFile = fields.soundFile;
  entry.m_phrase = fields.phrase;
}

}  // namespace

ObjectDialogsService::ObjectDialogsService(const CObjectLibrary& library, std::function<int()> preferredUnit,
                                           ObjectDlgRunner run)
    : m_library(library), m_preferredUnit(std::move(preferredUnit)), m_run(std::move(run)) {}

ObjectDlgFields ObjectDialogsService::FieldsOf(const CObjectLibraryEntry& entry) {
  ObjectDlgFields fields;
  fields.imageFile = entry.m_imageFile;
  fields.name = entry.m_name;
  // A distance of 0 means not entered, and shows as an empty field instead of "0.000"; 12.5 shows
  // as "12.500".
  fields.distance = entry.m_distance != 0.0f ? platform::FormatC(64, "%3.3f", entry.m_distance) : std::string();
  fields.unit = entry.m_distanceUnit;
  fields.soundFile = entry.m_soundFile;
  fields.phrase = entry.m_phrase;
  return fields;
}

bool ObjectDialogsService::EditEntry(bool capture, CObjectLibraryEntry& entry, int libraryIndex) {
  ObjectDlgRequest request;
  request.mode = capture ? ObjectDlgMode::Capture : ObjectDlgMode::Modify;
  request.fields = FieldsOf(entry);
  // The full image when the entry holds it (a snapshot); otherwise the dialog reads the image
  // file when it is to be shown (only the thumbnail stays in memory).
  request.image = entry.m_fullImage;
  request.trained = entry.m_bTrained;
  request.thumbnailOnly = entry.m_bThumbnailOnly;
  request.libraryIndex = libraryIndex;
  ObjectDlgFields fields;
  CDib24Bitmap image;
  // The first test matters because calling an empty std::function throws; without a runner the
  // result is the same as Cancel.
  if (!m_run || !m_run(request, fields, image)) return false;
  CopyBack(fields, entry);
  return true;
}

bool ObjectDialogsService::AddObject(CObjectLibraryEntry& entry) {
  ObjectDlgRequest request;
  request.mode = ObjectDlgMode::Add;
  request.fields = FieldsOf(entry);
  // Must follow FieldsOf, which has just filled in the entry's own unit. A new object starts with
  // the user's preferred unit, or centimeters when no source for it was given. The request's
  // image, training state and library index keep their defaults.
  request.fields.unit = m_preferredUnit ? m_preferredUnit() : kCentimeters;
  ObjectDlgFields fields;
  CDib24Bitmap image;
  if (!m_run || !m_run(request, fields, image)) return false;
  CopyBack(fields, entry);
  return true;
}

}  // namespace orvo::app
