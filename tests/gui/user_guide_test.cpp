// The User Guide: every page opens, every link and picture on it resolves,
// and Help -> "User Guide" opens it from the main window.
#include <QAction>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <set>

#include "app/user_guide.h"
#include "gui_support.h"

namespace {

// The resource file a link or a picture of the page shown points to.
QString ResourceOf(const QTextBrowser& browser, const QString& reference) {
  // Resolves the reference against the page now shown, so "tabs.html" on qrc:/guide/index.html
  // becomes qrc:/guide/tabs.html and is returned as ":/guide/tabs.html"; a reference outside qrc
  // gives an empty string, which fails the existence checks below.
  const QUrl url = browser.source().resolved(QUrl(reference));
  return url.scheme() == QStringLiteral("qrc") ? QStringLiteral(":") + url.path() : QString();
}

// Hrefs and image names in document order, duplicates kept.
struct PageParts {
  QStringList links, pictures;
};

// Walks every fragment of every block, so a link split over several fragments is listed once for
// each of them.
PageParts PartsOf(const QTextDocument& document) {
  PageParts parts;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      // Anchors without an href, such as named targets, are not links to check.
      if (format.isAnchor() && !format.anchorHref().isEmpty()) parts.links << format.anchorHref();
      if (format.isImageFormat()) parts.pictures << format.toImageFormat().name();
    }
  }
  return parts;
}

TEST(UserGuide, EveryPageOpensWithItsLinksAndPictures) {
  QWidget parent;
  std::set<QString> linked;
  const QStringList pages = app::UserGuidePages();
  // The guide is expected to have at least eight pages.
  ASSERT_GE(pages.size(), 8);
  for (const QString& page : pages) {
    QTextBrowser* browser = app::ShowUserGuide(&parent, page);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().fileName(), page);
    EXPECT_FALSE(browser->documentTitle().isEmpty()) << page.toStdString();
    // Over 400 characters of text, so an empty or stub page fails.
    EXPECT_GT(browser->document()->toPlainText().size(), 400) << page.toStdString();
    const PageParts parts = PartsOf(*browser->document());
    EXPECT_FALSE(parts.links.isEmpty()) << page.toStdString();
    for (const QString& link : parts.links) {
      const QString file = ResourceOf(*browser, link);
      EXPECT_TRUE(QFile::exists(file)) << page.toStdString() << " links to " << link.toStdString();
      // QUrl::fileName ignores any fragment, so "tabs.html#x" counts as a link to tabs.html.
      EXPECT_TRUE(pages.contains(QUrl(link).fileName())) << link.toStdString();
      // Collected over all pages for the reachability check after the loop.
      linked.insert(QUrl(link).fileName());
    }
    for (const QString& picture : parts.pictures) {
      const QImage image(ResourceOf(*browser, picture));
      EXPECT_FALSE(image.isNull()) << page.toStdString() << " shows " << picture.toStdString();
      EXPECT_GT(image.width(), 300);
    }
  }
  // One guide window, every page reachable by a link.
  EXPECT_EQ(parent.findChildren<QTextBrowser*>().size(), 1);
  // Applies to the index too: some page must link back to it.
  for (const QString& page : pages) EXPECT_TRUE(linked.count(page)) << page.toStdString() << " is linked nowhere";
  // The plot window's page is illustrated with the viewer.
  QTextBrowser* browser = app::ShowUserGuide(&parent, QStringLiteral("plot-window.html"));
  EXPECT_TRUE(PartsOf(*browser->document()).pictures.contains(QStringLiteral("plot-window-zoom.png")));
}

TEST(UserGuide, OpensFromTheHelpMenuAndFollowsLinks) {
  gui_testing::Window<gui_testing::Trilex> window;
  QAction* item = gui_testing::Find<QAction>(window.form, "UserGuide1");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text().toStdString(), "User Guide");
  item->trigger();
  auto* browser = window.form.findChild<QTextBrowser*>(QStringLiteral("UserGuide"));
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->window()->isVisible());
  EXPECT_EQ(browser->source().toString().toStdString(), "qrc:/guide/index.html");

  // The first link of the contents followed from the keyboard.
  browser->setFocus();
  // Tab moves focus to the first link, and Return follows it.
  QTest::keyClick(browser, Qt::Key_Tab);
  QTest::keyClick(browser, Qt::Key_Return);
  EXPECT_EQ(browser->source().toString().toStdString(), "qrc:/guide/tabs.html");
  EXPECT_EQ(browser->window()->windowTitle().toStdString(), "User Guide: The main window and its tabs");
  // The Back button is found by its label, not by an object name.
  for (QPushButton* button : browser->window()->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Back")) button->click();
  }
  EXPECT_EQ(browser->source().fileName().toStdString(), "index.html");
  // A second trigger must raise the open window rather than add a browser.
  item->trigger();  // open already: the same window
  EXPECT_EQ(window.form.findChildren<QTextBrowser*>().size(), 1);
  EXPECT_TRUE(window.dialogs.errors.empty());
}

}  // namespace
