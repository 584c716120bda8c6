/*
 * Shows local help pages in a single reusable browser window that is created by the first valid
 * request. Each request checks the file, settles the modality, then loads the page and raises the
 * window.
 */
#include "app/ui/help_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

#include "app/ui/display_text.h"

namespace orvo::app::ui {

// The browser has no parent, so it is deleted here; the guarded pointer is null if it is already
// gone.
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
  // Over a modal dialog the help window is modal too (the dialog would block it otherwise);
  // over the main window it is not.
  QWidget* modal = QApplication::activeModalWidget();
  // When the help window is itself the active modal one, its modality stays. Qt ignores a modality
  // change on a visible window, hence the hide first and the show below.
  if (modal != m_browser) {
    const Qt::WindowModality modality = modal != nullptr ? Qt::ApplicationModal : Qt::NonModal;
    if (m_browser->windowModality() != modality) {
      m_browser->hide();
      m_browser->setWindowModality(modality);
    }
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
