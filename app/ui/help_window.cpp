#include "app/ui/help_window.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

#include "app/ui/display_text.h"

namespace orvo::app::ui {

QtHelpWindow::~QtHelpWindow() { delete m_browser.data(); }

bool QtHelpWindow::ShowPage(const std::string& path) {
  const QFileInfo file(QString::fromStdString(path));
  if (!file.isFile() || !file.isReadable()) return false;
  if (m_browser == nullptr) {
    m_browser = new QTextBrowser();
    m_browser->setObjectName(QStringLiteral("HelpWindow"));
    m_browser->setWindowTitle(ToDisplay("Orvodesk Help"));
    m_browser->setOpenLinks(true);
    m_browser->resize(640, 560);
  }
  m_browser->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
  m_browser->show();
  m_browser->raise();
  m_browser->activateWindow();
  return true;
}

std::string QtHelpWindow::CurrentPage() const {
  if (m_browser == nullptr) return {};
  return m_browser->source().toLocalFile().toStdString();
}

}  // namespace orvo::app::ui
