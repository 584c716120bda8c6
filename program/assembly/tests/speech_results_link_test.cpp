// Speech recognition's results reach the Speech Recognition Results window through the link.

#include "program/assembly/speech_results_link.h"

#include <memory>

#include <gtest/gtest.h>

#include "app/tests/recording_control_host.h"

namespace orvo::app {
namespace {

// The window as the Qt shell provides it: made on demand over a recording host.
class RecordedResultsWindow final : public SpeechResultsWindow {
 public:
  void Create() override {
    ++made;
    m_dialog = std::make_unique<CSpeechResultsDlg>(host, host);
    m_dialog->OnInitDialog();
  }
  void Destroy() override {
    ++destroyed;
    m_dialog.reset();
  }
  CSpeechResultsDlg* Dialog() override { return m_dialog.get(); }

  testing::RecordingControlHost host{CSpeechResultsDlg::Table()};
  int made = 0;
  int destroyed = 0;

 private:
  std::unique_ptr<CSpeechResultsDlg> m_dialog;
};

TEST(SpeechResultsLinkTest, ShowsClearedTextAppendsLinesHidesAndIsDestroyedWithTheLink) {
  RecordedResultsWindow window;
  {
    CSpeechResultsLink link(window);
    link.Hide();  // nothing made yet: nothing to hide
    EXPECT_EQ(window.made, 0);

    link.ClearAndShow();
    EXPECT_EQ(window.made, 1);
    EXPECT_TRUE(window.host.IsWindowVisible());
    link.AppendLine("hello robot");
    link.AppendLine("go forward");
    EXPECT_EQ(window.host.GetText(CSpeechResultsDlg::kText), "hello robot\r\ngo forward");

    link.Hide();
    EXPECT_FALSE(window.host.IsWindowVisible());
    EXPECT_EQ(window.host.GetText(CSpeechResultsDlg::kText), "hello robot\r\ngo forward");

    link.ClearAndShow();  // the next run starts with an empty box, in the same window
    EXPECT_EQ(window.made, 1);
    EXPECT_TRUE(window.host.IsWindowVisible());
    EXPECT_EQ(window.host.GetText(CSpeechResultsDlg::kText), "");
  }
  EXPECT_EQ(window.destroyed, 1);
}

}  // namespace
}  // namespace orvo::app
