/*
 * Hosts the object dialog's widgets and runs it modally. Events go to a logic object that lives
 * only for one run, and its result decides whether the caller's fields and image are replaced.
 */
#include "app/ui/object_dlg_view.h"

#include <QLineEdit>
#include <QPushButton>

#include "app/object_dialogs/object_dlg_layout.h"
#include "app/ui/dialog_help.h"

namespace orvo::app::ui {

ObjectDlgView::ObjectDlgView(QWidget* parent)
    : ModalDialogView(parent) {
  setObjectName(QStringLiteral("ObjectDialog"));
  SetDialogHelpTemplate(this, kObjectDlgTemplate);
  setFixedSize(kObjectDlgWidth, kObjectDlgHeight);
  m_controls = std::make_unique<QtControlHost>(
      BuildDialogWidgets(ObjectDlgLayout(), [this](const ControlSpec& spec) { return BuildControl(spec); }),
      std::map<int, QButtonGroup*>{});
}

ObjectDlgView::~ObjectDlgView() = default;

QWidget* ObjectDlgView::BuildControl(const ControlSpec& spec) {
  QWidget* widget = BuildLabelledPlainControl(spec, this);
  const int id = spec.id;
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    // Otherwise a focused push button would take Enter in place of OK.
    button->setAutoDefault(false);
    if (id == object_dlg_ids::kOk) button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this, id] {
      if (m_dialog != nullptr) m_dialog->OnCommand(id);
    });
  }
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // textChanged also fires when code sets the text, so the logic hears of its own changes too.
    connect(edit, &QLineEdit::textChanged, this, [this, id] {
      if (m_dialog != nullptr) m_dialog->OnEditChange(id);
    });
  }
  return widget;
}

void ObjectDlgView::accept() {
  // Does not close the window: the logic decides, and ends the run through EndDialog.
  if (m_dialog != nullptr) m_dialog->OnOK();
}

// Cancelling skips the logic and ends the run directly.
void ObjectDlgView::reject() { done(object_dlg_ids::kCancel); }

bool RunObjectDlg(QWidget* parent, ObjectDlgEnvironment& environment, const ObjectDlgRequest& request,
                  ObjectDlgFields& fields, CDib24Bitmap& image) {
  ObjectDlgView view(parent);
  CObjectDlg dialog(view.Controls(), view, environment, request.mode, request.fields, request.image);
  dialog.SetEntryState(request.trained, request.thumbnailOnly, request.libraryIndex);
  view.SetDialog(&dialog);
  // Follows SetDialog so that edits filled in here already reach the logic.
  dialog.OnInitDialog();
  const int result = view.exec();
  // The logic is destroyed before the view, which must not keep pointing to it.
  view.SetDialog(nullptr);
  // On any other result the caller's fields and image stay untouched.
  if (result != object_dlg_ids::kOk) return false;
  fields = dialog.Fields();
  image = dialog.Image();
  return true;
}

}  // namespace orvo::app::ui
