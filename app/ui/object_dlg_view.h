#pragma once
// The object dialog (Add, Modify and Capture Object) on Qt: built from its table with each
// control's label beside it; forwards button clicks and edit changes to the logic (CObjectDlg)
// and is its frame. Enter is OK, Escape and the close box Cancel.

#include <memory>

#include "app/ui/modal_dialog_view.h"
#include "app/object_dialogs/object_dialogs_service.h"
#include "app/ui/qt_control_host.h"

namespace orvo::app::ui {

class ObjectDlgView final : public ModalDialogView {
 public:
  explicit ObjectDlgView(QWidget* parent);
  ~ObjectDlgView() override;

  QtControlHost& Controls() { return *m_controls; }
  void SetDialog(CObjectDlg* dialog) { m_dialog = dialog; }

 protected:
  void accept() override;
  void reject() override;

 private:
  QWidget* BuildControl(const ControlSpec& spec);

  std::unique_ptr<QtControlHost> m_controls;
  CObjectDlg* m_dialog = nullptr;
};

// Runs the dialog of the request modally over `parent`; true on OK with the fields and image.
bool RunObjectDlg(QWidget* parent, ObjectDlgEnvironment& environment, const ObjectDlgRequest& request,
                  ObjectDlgFields& fields, CDib24Bitmap& image);

}  // namespace orvo::app::ui
