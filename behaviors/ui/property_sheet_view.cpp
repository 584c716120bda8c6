/*
 * Shows the sheet's pages as tabs and passes what the user does on to the sheet's logic, which
 * decides whether a page may be left and whether OK may close the dialog. The constructor makes an
 * empty fixed-size widget for each page and fills only the active one; the others are filled by
 * Create on their first visit. m_shown holds the last page accepted as current, which lets a
 * refused tab change be undone. The runner shows the view modally and lends it the message boxes
 * for that time.
 */
#include "behaviors/ui/property_sheet_view.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ui/dialog_builder.h"
#include "app/ui/dialog_help.h"
#include "app/ui/display_text.h"

namespace orvo::app::ui {

PropertySheetView::PropertySheetView(QWidget* parent, CPrefsDlg& sheet, Prompts& prompts)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_sheet(sheet),
      m_prompts(prompts) {
  setObjectName(QStringLiteral("PropertySheet"));
  setWindowTitle(ToDisplay(sheet.Caption()));
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_tabs->setUsesScrollButtons(false);  // every page's tab in view
  for (int i = 0; i < sheet.PageCount(); ++i) {
    auto* page = new QWidget;
    const Rect size = sheet.Page(i).PageSize();
    page->setFixedSize(size.width, size.height);
    page->setObjectName(QStringLiteral("page-%1").arg(i));
    m_tabs->addTab(page, ToDisplay(sheet.Page(i).Caption()));
  }
  layout->addWidget(m_tabs);

  auto* buttons = new QHBoxLayout;
  if (sheet.BehaviorMode()) {
    auto* applyAll = new QPushButton(this);
    applyAll->setObjectName(QStringLiteral("control-%1").arg(CPrefsDlg::kApplyAllButton));
    applyAll->setAutoDefault(false);
    // As wide as its text with the margins of a button of the sheet.
    const QString text = QString::fromLatin1(CPrefsDlg::kApplyAllText);
    applyAll->setText(text);
    applyAll->setMinimumWidth(QFontMetrics(applyAll->font()).horizontalAdvance(text) + 24);
    connect(applyAll, &QPushButton::clicked, this, [this] { m_sheet.OnCommand(CPrefsDlg::kApplyAllButton); });
    buttons->addWidget(applyAll);
  }
  buttons->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("control-1"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("control-2"));
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("control-%1").arg(kHelpButton));
  help->setAutoDefault(false);
  connect(help, &QPushButton::clicked, this, [this] { RequestDialogHelp(this); });
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  layout->addLayout(buttons);

  m_shown = sheet.ActivePage();
  {
    // Selecting the sheet's starting page is not a change made by the user, so nobody is told of
    // it.
    const QSignalBlocker quiet(m_tabs);
    m_tabs->setCurrentIndex(m_shown);
  }
  SetDialogHelpTemplate(this, sheet.Page(m_shown).TemplateId());
  Create(m_shown);
  // Connected last, since adding the first tab and choosing the starting page also change the
  // current index.
  connect(m_tabs, &QTabWidget::currentChanged, this, &PropertySheetView::OnCurrentChanged);
}

PropertySheetView::~PropertySheetView() = default;

QtControlHost* PropertySheetView::PageControls(int index) const {
  const auto found = m_pages.find(index);
  return found == m_pages.end() ? nullptr : found->second.get();
}

// Fills a page once; on later visits the early return keeps the widgets with their contents and
// spares the sheet a second OnPageCreated for the same page.
void PropertySheetView::Create(int index) {
  if (m_pages.count(index) != 0) return;
  QWidget* pageWidget = m_tabs->widget(index);
  CPropertyPage& page = m_sheet.Page(index);
  std::map<int, QButtonGroup*> groups;
  std::map<int, QButtonGroup*> sets;  // by the table's set number
  auto widgets = BuildDialogWidgets(page.Table(), [&](const ControlSpec& spec) -> QWidget* {
    QWidget* widget = BuildLabelledPlainControl(spec, pageWidget);
    const int id = spec.id;
    if (auto* radio = qobject_cast<QRadioButton*>(widget); radio != nullptr && spec.group != 0) {
      // The reference points into the map, so the first radio button of a set creates the group
      // and later ones with the same number join it. The page widget owns the group. A radio
      // button with set number 0 gets no group here.
      QButtonGroup*& set = sets[spec.group];
      if (set == nullptr) set = new QButtonGroup(pageWidget);
      set->addButton(radio);
      groups[id] = set;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      // A push button in a dialog is an auto-default button unless told otherwise, and would take
      // Enter from OK while it has the focus.
      if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
      // The page index and control id are captured by value because the handler outlives this
      // builder call; the page is looked up again at each click.
      connect(button, &QAbstractButton::clicked, this, [this, index, id] { m_sheet.Page(index).OnCommand(id); });
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      // A drop height of 90 shows 4 entries at once; one below 20 would give 0 and is raised to 1.
      if (spec.dropHeight > 0) combo->setMaxVisibleItems(std::max(1, spec.dropHeight / 20));
      connect(combo, &QComboBox::activated, this, [this, index, id] { m_sheet.Page(index).OnSelectionChange(id); });
    }
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
      // Unlike activated and textEdited, this signal also comes when the program changes the
      // current tab.
      connect(tabs, &QTabBar::currentChanged, this, [this, index, id] { m_sheet.Page(index).OnSelectionChange(id); });
    }
    // Only the user's typing is a change (textEdited), never the logic's SetText.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      connect(edit, &QLineEdit::textEdited, this, [this, index, id] { m_sheet.Page(index).OnEditChange(id); });
    }
    return widget;
  });
  // Widgets made on a page that is already visible show only when told.
  for (QWidget* child : pageWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->show();
  auto controls = std::make_unique<QtControlHost>(std::move(widgets), std::move(groups));
  QtControlHost& host = *controls;
  // Stored before the sheet is told, so PageControls already finds the host during OnPageCreated.
  // Moving the pointer does not move the host, so the reference stays valid.
  m_pages.emplace(index, std::move(controls));
  m_sheet.OnPageCreated(index, host, m_prompts);
}

void PropertySheetView::OnCurrentChanged(int index) {
  if (index == m_shown) return;
  // The tab widget has already switched when this runs, so m_shown still names the page being
  // left.
  if (!m_sheet.OnPageChanging()) {
    // The page refused to be left: it stays shown.
    const QSignalBlocker quiet(m_tabs);
    // The blocker silences only the tab widget's own signal; the tab and its page still switch
    // back.
    m_tabs->setCurrentIndex(m_shown);
    return;
  }
  m_shown = index;
  SetDialogHelpTemplate(this, m_sheet.Page(index).TemplateId());
  // On a first visit the sheet hears of the change before the page's widgets exist; OnPageCreated
  // follows from Create.
  m_sheet.OnPageChanged(index);
  Create(index);
}

void PropertySheetView::accept() {
  // When the sheet refuses, nothing is closed and the user can correct the entry.
  if (m_sheet.OnOK()) done(kSheetOk);
}

void PropertySheetView::reject() { done(kSheetCancel); }

int QtPropertySheetRunner::RunSheet(CPrefsDlg& sheet) {
  PropertySheetView view(m_parent, sheet, m_prompts);
  m_prompts.SetOwner(&view);
  const int result = view.exec();
  // Given back before the view, a local object, is destroyed, so the prompts are not left with a
  // dangling owner.
  m_prompts.SetOwner(m_parent);
  // Any result other than kSheetOk counts as Cancel.
  return result == kSheetOk ? kSheetOk : kSheetCancel;
}

}  // namespace orvo::app::ui
