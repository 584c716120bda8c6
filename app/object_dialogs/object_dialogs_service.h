#pragma once
// The object dialogs the object library runs on its entries: the entry's fields go into a
// CObjectDlg (the distance as "%3.3f", empty when 0) and come back on OK. The window that shows
// the dialog is made by `run`, which returns the dialog's result (1 = OK).

#include <functional>

#include "app/object_dialogs/object_dlg.h"
#include "app/objects/object_library.h"

namespace orvo::app {

// Shows a dialog of the mode with its fields and image; true on OK, with `result` holding the
// dialog's fields and image then.
struct ObjectDlgRequest {
  ObjectDlgMode mode = ObjectDlgMode::Add;
  ObjectDlgFields fields;
  CDib24Bitmap image;
  bool trained = false;
  bool thumbnailOnly = false;
  int libraryIndex = -1;
};
using ObjectDlgRunner = std::function<bool(const ObjectDlgRequest& request, ObjectDlgFields& fields,
                                           CDib24Bitmap& image)>;

class ObjectDialogsService final : public ObjectDialogs {
 public:
  ObjectDialogsService(const CObjectLibrary& library, std::function<int()> preferredUnit, ObjectDlgRunner run);

  bool EditEntry(bool capture, CObjectLibraryEntry& entry, int libraryIndex) override;
  bool AddObject(CObjectLibraryEntry& entry) override;

  static ObjectDlgFields FieldsOf(const CObjectLibraryEntry& entry);

 private:
  const CObjectLibrary& m_library;
  std::function<int()> m_preferredUnit;
  ObjectDlgRunner m_run;
};

}  // namespace orvo::app
