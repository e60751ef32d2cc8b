// Pictures of every tab of the polylex window, for looking at the layout
// (not a test):
//   polylex_screenshots DIRECTORY [ZOOM]
// writes DIRECTORY/polylex-<tab sheet>.png after a Calculate of the default
// four-spin system, enlarged ZOOM times (default 1) without smoothing, then
// DIRECTORY/polylex-Rejected.png with a cell marked after a text that is not
// a number, DIRECTORY/polylex-ethyl-<tab sheet>.png of an ethyl group
// (EQ = 123,45: a group one row) and DIRECTORY/polylex-plot-window.png.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/plot_window.h"
#include "app/polylex_window.h"
#include "app/start.h"
#include "models/polylex/solver.h"
#include "platform/dialogs.h"

namespace {

class Quiet final : public platform::Dialogs {
 public:
  void ShowMessage(const std::string& text) override { std::printf("message: %s\n", text.c_str()); }
  void ShowError(const std::string& text) override { std::printf("error: %s\n", text.c_str()); }  platform::SaveChoice AskToSave(const std::string&) override { return platform::SaveChoice::Discard; }
};

void Settle(QWidget& window) {
  window.activateWindow();
  QDeadlineTimer deadline(2000);
  while (!deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget& widget, const QString& file, int zoom) {
  QPixmap picture = widget.grab();
  if (zoom > 1) picture = picture.scaled(picture.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (!picture.save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  app::ProgramApplication application(argc, argv);  // as the programs start
  polylex::UseSingleThreadedBlas();
  QApplication::setApplicationName(QStringLiteral("Polylex"));
  if (argc < 2) {
    std::fprintf(stderr, "usage: polylex_screenshots DIRECTORY [ZOOM]\n");
    return 2;
  }
  const QDir directory(QString::fromLocal8Bit(argv[1]));
  const int zoom = argc > 2 ? std::atoi(argv[2]) : 1;
  Quiet dialogs;
  platform::DialogsOverride quiet(dialogs);

  app::PolylexWindow form;
  auto* form2 = new app::TForm2(&form);
  form.SetPlotWindow(form2);
  form.show();
  Settle(form);
  form.CalculateClick();
  auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    QApplication::processEvents();
    if (!Save(form, directory.filePath("polylex-" + pages->widget(i)->objectName() + ".png"), zoom)) return 1;
  }
  pages->setCurrentIndex(0);
  auto* cell = form.findChild<QLineEdit*>(QStringLiteral("V3t"));
  cell->setFocus(Qt::MouseFocusReason);
  cell->setText(QStringLiteral("63O"));
  form.findChild<QLineEdit*>(QStringLiteral("FNORMt"))->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  if (!Save(form, directory.filePath("polylex-Rejected.png"), zoom)) return 1;
  cell->setText(QStringLiteral("630.0"));

  // An ethyl group (A3X2): each group one row of the grids.
  form.findChild<QSpinBox*>(QStringLiteral("Nt"))->setValue(5);
  const std::pair<const char*, const char*> ethyl[] = {
      {"EQt", "123,45"}, {"V1t", "620"}, {"V4t", "640"}, {"J14t", "7"}, {"J12t", "0"}, {"J45t", "0"}};
  for (const auto& [name, text] : ethyl) {
    auto* edit = form.findChild<QLineEdit*>(QString::fromLatin1(name));
    edit->setFocus(Qt::MouseFocusReason);
    edit->setText(QString::fromLatin1(text));
    form.findChild<QLineEdit*>(QStringLiteral("FNORMt"))->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }
  form.CalculateClick();
  for (int i : {0, 2}) {
    pages->setCurrentIndex(i);
    QApplication::processEvents();
    if (!Save(form, directory.filePath("polylex-ethyl-" + pages->widget(i)->objectName() + ".png"), zoom)) return 1;
  }
  pages->setCurrentIndex(0);

  form.PlotButtonClick();
  form2->setWindowState(Qt::WindowNoState);
  form2->resize(1000, 650);
  Settle(*form2);
  if (!Save(*form2, directory.filePath("polylex-plot-window.png"), 1)) return 1;
  return 0;
}
