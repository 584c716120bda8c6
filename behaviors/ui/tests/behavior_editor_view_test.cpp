// The behaviour editor on the real main window's widgets, offscreen: every control it uses
// exists, colours reach the swatches, the tab-name edits end on Enter, Escape and focus loss,
// and the save dialog carries its check box.
#include <unistd.h>

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/main_window/control_ids.h"
#include "app/tests/scripted_prompts.h"
#include "behaviors/ui/behavior_editor_events.h"
#include "app/ui/color_swatch_button.h"
#include "app/ui/main_window_view.h"
#include "app/ui/qt_prompts.h"
#include "behaviors/browse_dialogs.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app::ui {
namespace {

class FocusOnlyWindow final : public BehaviorWindow {
 public:
  explicit FocusOnlyWindow(ControlHost& controls) : m_controls(controls) {}
  void SetTitleFileName(const std::optional<std::string>&) override {}
  const std::string& ProgramFolder() const override { return m_folder; }
  const std::string& LastBehaviorFileName() const override { return m_folder; }
  void SetLastBehaviorFileName(const std::string&) override {}
  int RCType() const override { return 0; }
  void RedrawTabStrip() override {}
  void FocusWindow() override { m_controls.SetFocus(0); }

 private:
  ControlHost& m_controls;
  std::string m_folder;
};

// Starts each test with the editor filled, attached to its window and showing slot 0.
class BehaviorEditorViewTest : public ::testing::Test {
 protected:
  BehaviorEditorViewTest() {
    m_set.AttachWindow(&m_window);
    m_set.FillEditorCombosAndStates();
    m_set.SelectBehavior(0);
  }

  void PressKey(int id, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(m_view.Controls().Widget(id), &press);
  }

  // Declared first, so it is built before and destroyed after the members that hold references to
  // its controls.
  CMainWindowView m_view;
  testing::ScriptedPrompts m_prompts;
  behaviors::CBehaviorSet m_set{m_view.Controls(), m_prompts, nullptr};
  FocusOnlyWindow m_window{m_view.Controls()};
  BehaviorEditorEvents m_events{m_view.Controls(), m_set};
};

// Drives the editor through both run states, three more slots and a tab-name edit, so that it asks
// for its controls. An id without a widget would be left in UnknownIds.
TEST_F(BehaviorEditorViewTest, EveryControlTheEditorUsesExists) {
  m_set.SetRunState(behaviors::kRunRunning);
  m_set.UpdateBehaviorControls();
  m_set.SetRunState(behaviors::kRunStopped);
  m_set.UpdateBehaviorControls();
  for (int slot : {8, 17, 95}) m_set.SelectBehavior(slot);
  m_set.StartTabNameEdit();
  m_set.EndTabNameEdit();
  EXPECT_TRUE(m_view.Controls().UnknownIds().empty());
}

TEST_F(BehaviorEditorViewTest, ColorrefRedShowsRed) {
  // The control host takes red in the lowest byte and the swatch in the highest of three, so
  // 0x0000ff must arrive as 0xff0000 and be converted back when read.
  m_view.Controls().SetColor(ids::kSightColor, 0x0000ff);
  auto* swatch = dynamic_cast<ColorSwatchButton*>(m_view.Controls().Widget(ids::kSightColor));
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->Color(), 0xff0000);
  EXPECT_EQ(m_view.Controls().GetColor(ids::kSightColor), 0x0000ff);
  // The value -1 is no colour to convert and must come back unchanged.
  m_view.Controls().SetColor(ids::kMoveColor, -1);
  EXPECT_EQ(m_view.Controls().GetColor(ids::kMoveColor), -1);
}

TEST_F(BehaviorEditorViewTest, TabNameEditEndsOnEnterEscapeAndFocusLoss) {
  // The window has to be shown and active: otherwise the focus would not really move, and the
  // isVisible check below would hold for any child of a hidden window.
  m_view.show();
  QApplication::setActiveWindow(&m_view);
  const int edit = ids::kTabNameEdits[0];
  auto* line = qobject_cast<QLineEdit*>(m_view.Controls().Widget(edit));
  ASSERT_NE(line, nullptr);

  m_set.StartTabNameEdit();
  line->setText(QStringLiteral("Wander"));
  PressKey(edit, Qt::Key_Return);
  EXPECT_FALSE(m_set.EditingTabName());
  EXPECT_EQ(m_set.GetBehaviorName(0), "Wander");
  EXPECT_FALSE(line->isVisible());

  m_set.StartTabNameEdit();
  line->setText(QStringLiteral("Typed"));
  // Escape drops the typed text, so the name is still the one the Enter step stored; the three
  // steps build on each other.
  PressKey(edit, Qt::Key_Escape);
  EXPECT_FALSE(m_set.EditingTabName());
  EXPECT_EQ(m_set.GetBehaviorName(0), "Wander");

  m_set.StartTabNameEdit();
  line->setText(QStringLiteral("Roam"));
  // Moving the focus sends the edit a FocusOut event, which ends the edit and keeps the text, as
  // Enter does. A disabled control would not take the focus.
  m_view.Controls().SetFocus(ids::kConditionSight);  // an enabled control
  EXPECT_FALSE(m_set.EditingTabName());
  EXPECT_EQ(m_set.GetBehaviorName(0), "Roam");
  m_view.hide();
}

TEST_F(BehaviorEditorViewTest, UserEditsOfThePhraseEmptyThePlayFile) {
  m_view.Controls().SetText(ids::kPlayFileName, "beep.wav");
  // SetText does not emit textEdited, so the rule that the inputs exclude each other must not act
  // and the play file stays.
  m_view.Controls().SetText(ids::kPlaySpeakPhrase, "set by the editor");  // not the user's
  EXPECT_EQ(m_view.Controls().GetText(ids::kPlayFileName), "beep.wav");
  auto* phrase = qobject_cast<QLineEdit*>(m_view.Controls().Widget(ids::kPlaySpeakPhrase));
  ASSERT_NE(phrase, nullptr);
  // Emitted by hand in place of typing. The edit's own text does not change; the signal alone must
  // empty the play file.
  emit phrase->textEdited(QStringLiteral("hello"));
  EXPECT_EQ(m_view.Controls().GetText(ids::kPlayFileName), "");
}

TEST(QtSaveDialogTest, CarriesTheCheckBoxAndDoesNotAskBeforeReplacing) {
  platform::testing::TempDir folder;
  const std::string path = folder.File("set.rbt");
  // The file exists already, so a dialog that asks before replacing would put up a question
  // instead of closing.
  platform::testing::WriteFileText(path, "");
  QtPrompts prompts;
  bool shownChecked = false;
  // Queued before the dialog opens because the call below blocks; the timer fires inside the
  // dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("control-5000"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Save only active fields"));
    shownChecked = box->isChecked();
    // Cleared after its first state was noted, so the result shows both that true was passed in
    // and that the user's change came out.
    box->setChecked(false);
    dialog->selectFile(QString::fromStdString(path));
    // QFileDialog makes accept protected, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  FileDialogRequest request;
  request.initialPath = folder.Path();
  request.filters = {{"Orvo Robot Control Files", {"*.rbt"}}};
  const auto choice = prompts.SaveFileDialogWithCheckBox(request, "Save only active fields", true);
  ASSERT_TRUE(choice.has_value());
  EXPECT_TRUE(shownChecked);
  EXPECT_FALSE(choice->checked);
  EXPECT_EQ(choice->path, path);
}

// The tab stop is kept in the focus policy: without it the button takes the focus by click only,
// with it by click and Tab.
TEST_F(BehaviorEditorViewTest, RadioButtonTakesTheTabStop) {
  QWidget* first = m_view.Controls().Widget(1119);
  m_view.Controls().SetTabStop(1119, false);
  EXPECT_EQ(first->focusPolicy(), Qt::ClickFocus);
  m_view.Controls().SetTabStop(1119, true);
  EXPECT_EQ(first->focusPolicy(), Qt::StrongFocus);
}

// The run dialog on Qt: OK reads "OK", the closest starting place is the type shown, picking
// another type opens its folder, and a symbolic link comes back as chosen.
TEST(QtBrowseDialogTest, TypesOpenTheirFoldersAndLinksStayLinks) {
  platform::testing::TempDir folder;
  const std::string desk = folder.File("desk");
  const std::string docs = folder.File("docs");
  std::filesystem::create_directories(desk);
  std::filesystem::create_directories(docs);
  platform::testing::WriteFileText(desk + "/tool", "#!/bin/sh\n");
  // The link lies in docs and its target in desk, so a resolved path can be told from the one
  // chosen.
  ASSERT_EQ(::symlink((desk + "/tool").c_str(), (docs + "/link").c_str()), 0);
  // The starting path lies under both "/" and desk; the closer folder must win, which makes the
  // second type the one shown.
  const behaviors::CRunBrowseDlg browse(desk + "/tool",
                                        {{"All Files", "/"}, {"Desktop Files", desk}, {"My Documents", docs}});
  QtPrompts prompts;
  // Filled while the dialog is open and checked after it has closed, when its widgets can no
  // longer be asked.
  QString accept, typeShown, folderAfterTypeChange;
  bool linksKept = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    accept = dialog->labelText(QFileDialog::Accept);
    typeShown = dialog->selectedNameFilter();
    linksKept = dialog->testOption(QFileDialog::DontResolveSymlinks);
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    // Selecting by program does not emit activated or textActivated, so both are sent by hand.
    // Index 2 is the docs folder's type.
    types->setCurrentIndex(2);
    // What a user's choice in the list sends.
    emit types->activated(2);
    emit types->textActivated(types->itemText(2));
    folderAfterTypeChange = dialog->directory().absolutePath();
    dialog->selectFile(QString::fromStdString(docs + "/link"));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  const std::optional<std::string> chosen = prompts.OpenFileDialog(browse.Request());
  EXPECT_EQ(accept, QStringLiteral("OK"));
  // Only the start is compared, which leaves room for a pattern after the name.
  EXPECT_TRUE(typeShown.startsWith(QStringLiteral("Desktop Files"))) << typeShown.toStdString();
  EXPECT_TRUE(linksKept);
  EXPECT_EQ(folderAfterTypeChange.toStdString(), docs);
  ASSERT_TRUE(chosen.has_value());
  // The result must name the link in docs, not the tool in desk that it points to.
  EXPECT_EQ(*chosen, docs + "/link");
}

}  // namespace
}  // namespace orvo::app::ui
