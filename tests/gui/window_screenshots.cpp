// Saves a picture of every tab of a main window, for looking at the layout:
//   gui_screenshots duolex|trilex DIRECTORY [ZOOM]
// writes DIRECTORY/<program>-<tab sheet>.png, enlarged ZOOM times (default 1)
// without smoothing, so that single pixels can be checked, and pictures of the
// real message boxes: About, Help, Plot before Calculate, the finish message
// and the error box of a lone minus sign left in the first parameter edit;
// then the plot window that Plot opens and the print dialog that Print opens;
// last the window with that edit marked (DIRECTORY/<program>-Rejected.png).
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTabWidget>
#include <QTimer>
#include <QAction>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <functional>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/layouts.h"
#include "app/main_window.h"
#include "app/plot_window.h"
#include "models/three_spin.h"
#include "models/two_spin.h"

namespace {

void Activate(QWidget& window) {
  window.activateWindow();
  QDeadlineTimer deadline(3000);
  while (!window.isActiveWindow() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

template <class Model>
int SaveTabs(const app::FormLayout& layout, const QString& program, const QDir& directory, int zoom) {
  app::TForm1<Model> form(layout);
  form.show();
  form.SetPlotWindow(new app::TForm2(&form));
  Activate(form);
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
  pages->setCurrentIndex(0);

  // Each box is modal: a timer takes its picture and closes it.
  auto box = [&](const char* name, const std::function<void()>& open) {
    const QString file = directory.filePath(program + "-box-" + name + ".png");
    bool shown = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->grab().save(file);
        std::printf("%s\n", qPrintable(file));
        shown = true;
        modal->close();
      }
    });
    Activate(form);  // without a window manager nothing gives it back after a box
    timer.start(300);
    open();
    if (!shown) std::printf("no box for %s\n", name);
  };
  box("About", [&] { form.template findChild<QAction*>("About1")->trigger(); });
  box("Help", [&] { form.template findChild<QAction*>("Help2")->trigger(); });
  box("Plot", [&] { form.template findChild<QPushButton*>("PlotButton")->click(); });
  box("Calculate", [&] { form.template findChild<QPushButton*>("Calculate")->click(); });
  box("PlotWindow", [&] { form.template findChild<QPushButton*>("PlotButton")->click(); });
  box("PrintDialog", [&] { form.template findChild<QPushButton*>("PrintButton")->click(); });
  box("Error", [&] {
    auto* edit = form.template findChild<QLineEdit*>(QString::fromUtf8(Model::Fields()[0].edit.data()));
    edit->setFocus();
    edit->setText("-");
    edit->clearFocus();
  });
  // The window after that error: the edit marked until it holds a number.
  QApplication::processEvents();
  const QString rejected = directory.filePath(program + "-Rejected.png");
  if (!form.grab().save(rejected)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(rejected));
    return 1;
  }
  std::printf("%s\n", qPrintable(rejected));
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
