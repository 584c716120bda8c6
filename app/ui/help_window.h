#pragma once
// The help window: one top-level text browser that shows the program's HTML help pages, made
// on first use and brought to the front for every page; links between the pages work inside
// it. Asked for over a modal dialog, it is modal itself, so that it can be read and closed.

#include <QPointer>
#include <QTextBrowser>

#include <string>

#include "app/indicators/help_viewer.h"


namespace orvo::app::ui {

class QtHelpWindow final : public HelpViewer {
 public:
  QtHelpWindow() = default;
  ~QtHelpWindow() override;
  QtHelpWindow(const QtHelpWindow&) = delete;
  QtHelpWindow& operator=(const QtHelpWindow&) = delete;

  bool ShowPage(const std::string& path) override;

  // The browser (null before the first page) and the file it shows.
  QTextBrowser* Browser() const { return m_browser; }
  std::string CurrentPage() const;

 private:
  QPointer<QTextBrowser> m_browser;
};

}  // namespace orvo::app::ui
