// The help window with the program's pages, offscreen: the Help button and F1 on the main
// window show the default page, a dialog's help its own topic.

#include "app/ui/help_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBrowser>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>

#include "app/app_log.h"
#include "app/indicators/help_topics.h"
#include "behaviors/indicators/indicator_part.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/main_dlg.h"
#include "app/tests/scripted_prompts.h"
#include "app/ui/main_window_view.h"
#include "app/ui/qt_gui_dispatcher.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app::ui {
namespace {

// The fixture joins a real main window view, the indicator part, the help window and a CMainDlg.
// The tests act on the dialog, the part or the view and then read, through Shown(), which page
// file the help window ended on. Scripted prompts collect the message boxes, so an unexpected one
// shows up as a non-empty list.
class HelpWindowTest : public ::testing::Test {
 protected:
  HelpWindowTest()
      : m_part(IndicatorEnvironment{m_view.Controls(), m_prompts, m_dispatcher, m_help,
                                    ORVO_HELP_DIR},
               IndicatorServices{}) {
    MainWindowParts parts{};
    parts.indicators = &m_part;
    // The dialog and the part refer to each other: the dialog gets the part's address in
    // MainWindowParts, and the part gets the dialog from AttachWindow once it exists.
    m_dialog = std::make_unique<CMainDlg>(
        MainDlgEnvironment{m_view.Controls(), m_view, m_prompts, m_dispatcher, m_folder.Path(),
                           false},
        parts, "");
    m_part.AttachWindow(m_dialog.get());
    m_view.SetDialog(m_dialog.get());
  }
  ~HelpWindowTest() override {
    // The view and the part outlive m_dialog, which is declared last and so destroyed first. Both
    // drop their pointer to it before it is taken down.
    m_view.SetDialog(nullptr);
    m_part.AttachWindow(nullptr);
    m_dialog->OnDestroy();
    // The settings file and the log are set through calls that belong to no fixture member, so a
    // path left there would carry over into the next test.
    CSetting::SetIniFile("", "");
    LogSetEnabled(false);
    LogSetFile("");
  }

  std::string Shown() const { return m_help.CurrentPage(); }

  platform::testing::TempDir m_folder;
  testing::ScriptedPrompts m_prompts;
  QtGuiDispatcher m_dispatcher;
  CMainWindowView m_view;
  QtHelpWindow m_help;
  // Built from references to the view's controls, the prompts, the dispatcher and the help window,
  // so it has to stay declared after them.
  CIndicatorPart m_part;
  std::unique_ptr<CMainDlg> m_dialog;
};

TEST_F(HelpWindowTest, HelpButtonAndF1ShowTheDefaultPage) {
  m_dialog->OnCommand(ids::kHelp);
  ASSERT_NE(m_help.Browser(), nullptr);
  EXPECT_TRUE(m_help.Browser()->isVisible());
  EXPECT_EQ(Shown(), std::string(ORVO_HELP_DIR) + "/index.html");
  EXPECT_TRUE(m_help.Browser()->toPlainText().contains("Drive buttons"));

  // Moves off the default page first. The button has already shown index.html, so without this
  // step the check below would pass even if F1 did nothing.
  m_part.ShowHelp(1030);
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(&m_view, &f1);
  EXPECT_EQ(Shown(), std::string(ORVO_HELP_DIR) + "/index.html");
  EXPECT_TRUE(m_prompts.Boxes().empty());
}

TEST_F(HelpWindowTest, EveryTopicHasItsPage) {
  for (int templ : {134, 133, 149, 152, 292, 297, 320, 173, 304, 303, 293, 300, 302, 305, 319}) {
    SCOPED_TRACE(templ);
    const int topic = HelpTopicOfTemplate(templ);
    // A dialog asks for help with its template number added to kHelpDialogBase, here
    // kHelpDialogBase + 134 for the first. The expected page comes from the same topic lookup, so
    // the list needs only template numbers.
    m_part.WinHelp(kHelpDialogBase + static_cast<std::uint32_t>(templ), HELP_CONTEXT);
    EXPECT_EQ(Shown(), std::string(ORVO_HELP_DIR) + "/" + HelpPageName(topic));
  }
  // The page of the last template in the list, 319, is still showing here.
  EXPECT_TRUE(m_help.Browser()->toPlainText().contains("Avoidance"));
  EXPECT_TRUE(m_prompts.Boxes().empty());
  EXPECT_FALSE(m_help.ShowPage(std::string(ORVO_HELP_DIR) + "/missing.html"));
}

// The pages lead to each other: every link names a page that is there, and the contents page
// reaches the guides a new user learns from.
TEST(HelpPagesTest, EveryLinkLeadsToAPage) {
  std::set<std::string> linkedFromContents;
  for (const auto& entry : std::filesystem::directory_iterator(ORVO_HELP_DIR)) {
    if (entry.path().extension() != ".html") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    constexpr std::string_view kHref = "href=\"";
    // Each round moves past the attribute it found before searching again, so the scan advances
    // and ends at npos.
    for (std::size_t at = page.find(kHref); at != std::string::npos; at = page.find(kHref, at)) {
      at += kHref.size();
      // Cuts the target at the closing quote or at a fragment, whichever comes first: log.html#top
      // is checked as log.html. A link of only a fragment leaves an empty target, which resolves
      // to the help folder itself and passes.
      const std::string target = page.substr(at, page.find_first_of("\"#", at) - at);
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ORVO_HELP_DIR) / target))
          << entry.path().filename() << " links to " << target;
      if (entry.path().filename() == "index.html") linkedFromContents.insert(target);
    }
  }
  for (const char* guide : {"objects.html", "behaviors.html"}) EXPECT_EQ(linkedFromContents.count(guide), 1u) << guide;
}

}  // namespace
}  // namespace orvo::app::ui
