// Saves a picture of every tab of a main window, for looking at the layout:
//   gui_screenshots duolex|trilex DIRECTORY [ZOOM]
// writes DIRECTORY/<program>-<tab sheet>.png, enlarged ZOOM times (default 1)
// without smoothing, so that single pixels can be checked.
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/layouts.h"
#include "app/main_window.h"
#include "models/three_spin.h"
#include "models/two_spin.h"

namespace {

template <class Model>
int SaveTabs(const app::FormLayout& layout, const QString& program, const QDir& directory, int zoom) {
  app::TForm1<Model> form(layout);
  form.show();
  auto* pages = form.template findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    QApplication::processEvents();
    const QString file = directory.filePath(program + "-" + pages->widget(i)->objectName() + ".png");
    QPixmap picture = form.grab();
    if (zoom > 1) picture = picture.scaled(picture.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!picture.save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
    std::printf("%s\n", qPrintable(file));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: gui_screenshots duolex|trilex DIRECTORY [ZOOM]\n");
    return 2;
  }
  const int zoom = argc == 4 ? std::max(1, std::atoi(argv[3])) : 1;
  const std::string_view program = argv[1];
  const QDir directory(QString::fromLocal8Bit(argv[2]));
  if (program == "duolex") return SaveTabs<duolex::TwoSpinModel>(duolex::WindowLayout(), "duolex", directory, zoom);
  if (program == "trilex") return SaveTabs<trilex::ThreeSpinModel>(trilex::WindowLayout(), "trilex", directory, zoom);
  std::fprintf(stderr, "unknown program %s\n", argv[1]);
  return 2;
}
