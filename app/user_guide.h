// The User Guide: a few short illustrated pages bundled with the programs,
// shown in a window of their own with links between them.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class QTextBrowser;

namespace app {

// The guide's pages, by file name ("index.html", …), in reading order.
QStringList UserGuidePages();

// Opens the guide beside `parent` (one guide window per parent, brought to
// the front when it is open already) at `page`, one of UserGuidePages().
// Returns the browser that shows it.
QTextBrowser* ShowUserGuide(QWidget* parent, const QString& page = QStringLiteral("index.html"));

}  // namespace app
