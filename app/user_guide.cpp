/*
 * Shows bundled HTML help pages in a window of its own, with one window per parent. ShowUserGuide
 * registers the compiled-in pages once and searches the parent's descendants for an existing
 * browser by its object name. It builds the window with MakeGuide only when none is found, then
 * loads the page and brings the window to the front. The window's title follows the title of the
 * page on show.
 */
#include "app/user_guide.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The guide's pages live in a resource of the window library; a static
// library's resources are registered by hand, once, from outside any
// namespace.
static void RegisterGuide() {
  // A function-local static runs its initialiser once, on the first call, even when calls come
  // from several threads; later calls only read the flag.
  static const bool registered = [] {
    Q_INIT_RESOURCE(guide);
    return true;
  }();
  (void)registered;
}

namespace app {
namespace {

// Base of every page URL; a page name is appended, e.g. "index.html" becomes
// "qrc:/guide/index.html".
const QString kFolder = QStringLiteral("qrc:/guide/");

QTextBrowser* MakeGuide(QWidget* parent) {
  auto* window = new QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  window->setObjectName(QStringLiteral("UserGuideWindow"));
  window->setWindowTitle(QStringLiteral("User Guide"));
  auto* browser = new QTextBrowser(window);
  // ShowUserGuide finds an open guide by this object name, so no other child of the same parent
  // may use it.
  browser->setObjectName(QStringLiteral("UserGuide"));
  browser->setOpenExternalLinks(true);

  auto* contents = new QPushButton(QStringLiteral("Contents"), window);
  auto* back = new QPushButton(QStringLiteral("Back"), window);
  auto* forward = new QPushButton(QStringLiteral("Forward"), window);
  for (QPushButton* button : {contents, back, forward}) button->setAutoDefault(false);
  // Both start disabled; the backwardAvailable and forwardAvailable connections below enable them
  // as the browsing history grows.
  back->setEnabled(false);
  forward->setEnabled(false);
  QObject::connect(contents, &QPushButton::clicked, browser, [browser] { browser->setSource(QUrl(kFolder + "index.html")); });
  QObject::connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
  QObject::connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
  QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
  QObject::connect(browser, &QTextBrowser::sourceChanged, window, [window, browser] {
    const QString title = browser->documentTitle();
    // A page with no title, or one titled "User Guide", keeps the plain title; any other title
    // follows after a colon.
    window->setWindowTitle(title.isEmpty() || title == QStringLiteral("User Guide")
                               ? QStringLiteral("User Guide")
                               : QStringLiteral("User Guide: ") + title);
  });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(window);
  layout->addLayout(buttons);
  layout->addWidget(browser, 1);
  window->resize(720, 760);
  return browser;
}

}  // namespace

QStringList UserGuidePages() {
  return {QStringLiteral("index.html"),        QStringLiteral("tabs.html"),         QStringLiteral("running.html"),
          QStringLiteral("density-matrix.html"), QStringLiteral("plot-window.html"), QStringLiteral("files.html"),
          QStringLiteral("fitting.html"),      QStringLiteral("line-widths.html"),  QStringLiteral("scans.html"),        QStringLiteral("keyboard.html"),
          QStringLiteral("polylex.html")};
}

QTextBrowser* ShowUserGuide(QWidget* parent, const QString& page) {
  RegisterGuide();
  QTextBrowser* browser = nullptr;
  // With a null parent there is nothing to search, so each such call opens another window.
  if (parent != nullptr) browser = parent->findChild<QTextBrowser*>(QStringLiteral("UserGuide"));
  if (browser == nullptr) browser = MakeGuide(parent);
  browser->setSource(QUrl(kFolder + page));
  QWidget* window = browser->window();
  window->show();
  window->raise();
  window->activateWindow();
  return browser;
}

}  // namespace app
