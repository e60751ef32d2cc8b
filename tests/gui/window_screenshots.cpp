// Saves a picture of every tab of a main window, for looking at the layout:
//   gui_screenshots duolex|trilex DIRECTORY [ZOOM]
// writes DIRECTORY/<program>-<tab sheet>.png, enlarged ZOOM times (default 1)
// without smoothing, so that single pixels can be checked, and pictures of the
// real message boxes: About, Help, Plot before Calculate, the finish message
// and the error box of a lone minus sign left in the first parameter edit;
// then the plot window that Plot opens and the print dialog that Print opens;
// last the window with that edit marked (DIRECTORY/<program>-Rejected.png).
//   gui_screenshots viewer DIRECTORY
// writes the plot window as a viewer, from the trilex default spectrum:
// DIRECTORY/plot-window-zoom.png (one multiplet enlarged, the crosshair with
// its read-out, two peaks marked) and DIRECTORY/plot-window-held.png (the
// spectra before two changes of a coupling held beside the new one, each in
// its shade and named by its coupling).
//   gui_screenshots guide DIRECTORY
// writes each page of the User Guide as DIRECTORY/guide-<page>.png.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTabWidget>
#include <QTimer>
#include <QAction>
#include <QLineEdit>
#include <QPixmap>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <functional>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <string_view>

#include "app/layouts.h"
#include "app/plot_window.h"
#include "app/run_window.h"
#include "app/start.h"
#include "app/user_guide.h"
#include "display/canvas_recording.h"
#include "programs/program.h"
#include "platform/dialogs.h"
#include "platform/painter_canvas.h"

namespace {

void Activate(QWidget& window) {
  window.activateWindow();
  QDeadlineTimer deadline(3000);
  while (!window.isActiveWindow() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

int SaveTabs(const programs::Program& program, const app::FormLayout& layout, const QDir& directory, int zoom) {
  const QString prefix = QString::fromUtf8(program.name.data(), static_cast<qsizetype>(program.name.size()));
  app::TForm1 form(program, layout);
  form.show();
  form.SetPlotWindow(new app::TForm2(&form));
  Activate(form);
  auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    QApplication::processEvents();
    const QString file = directory.filePath(prefix + "-" + pages->widget(i)->objectName() + ".png");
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
    const QString file = directory.filePath(prefix + "-box-" + name + ".png");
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
  box("About", [&] { form.findChild<QAction*>("About1")->trigger(); });
  box("Help", [&] { form.findChild<QAction*>("Help2")->trigger(); });
  box("Plot", [&] { form.findChild<QPushButton*>("PlotButton")->click(); });
  box("Calculate", [&] { form.findChild<QPushButton*>("Calculate")->click(); });
  box("PlotWindow", [&] { form.findChild<QPushButton*>("PlotButton")->click(); });
  box("PrintDialog", [&] { form.findChild<QPushButton*>("PrintButton")->click(); });
  box("Error", [&] {
    auto* edit = form.findChild<QLineEdit*>(QString::fromStdString(app::EditOfKey(layout.parameters.front().key)));
    edit->setFocus();
    edit->setText("-");
    edit->clearFocus();
  });
  // The window after that error: the edit marked until it holds a number.
  QApplication::processEvents();
  const QString rejected = directory.filePath(prefix + "-Rejected.png");
  if (!form.grab().save(rejected)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(rejected));
    return 1;
  }
  std::printf("%s\n", qPrintable(rejected));
  return 0;
}

// The boxes of the runs answered without showing them.
class SilentDialogs final : public platform::Dialogs {
 public:
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }  platform::SaveChoice AskToSave(const std::string&) override { return platform::SaveChoice::Discard; }
};

void Send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
  QApplication::processEvents();
}

bool Save(QWidget& window, const QDir& directory, const char* name) {
  QApplication::processEvents();
  const QString file = directory.filePath(QString::fromLatin1(name));
  if (!window.grab().save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

int SaveViewer(const QDir& directory) {
  SilentDialogs silent;
  platform::DialogsOverride quiet(silent);
  app::TForm1 form(programs::Trilex(), trilex::WindowLayout());
  auto* plot = new app::TForm2(&form);
  form.SetPlotWindow(plot);
  form.show();
  Activate(form);
  form.findChild<QPushButton*>("Calculate")->click();
  form.findChild<QPushButton*>("PlotButton")->click();
  plot->setWindowState(Qt::WindowNoState);
  plot->resize(1100, 640);
  Activate(*plot);
  QApplication::processEvents();
  QWidget* area = plot->PlotArea();

  // The multiplet near 609 Hz, its two lines marked, the cursor on the flank
  // of the higher one.
  plot->SetView(display::PlotView{607.4, 610.9, 0, 0.8});
  QApplication::processEvents();
  area->repaint();
  // Where the plot lies on the area: the window's drawing, measured as there.
  const auto text = std::make_shared<platform::DeviceText>(area);
  display::CanvasRecording sized(area->width(), area->height(), text->PixelsPerInch(),
                                 [text](int points, std::string_view s) { return text->Measure(points, s); });
  const auto frame = plot->DrawView(sized);
  if (!frame) return 1;
  const auto& table = *form.State().Table;
  for (double near : {608.75, 609.5}) {
    // The highest point of the trace within 0.1 Hz of the line.
    int best = 0;
    for (int k = 0; k <= table.PointCount; ++k) {
      if (std::fabs(table.Frequency[k] - near) < 0.1 && table.Intensity[k] > table.Intensity[best]) best = k;
    }
    const QPointF at(frame->X(table.Frequency[best]), frame->Y(table.Intensity[best]));
    Send(area, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Send(area, QEvent::MouseButtonRelease, at, Qt::LeftButton);
  }
  Send(area, QEvent::MouseMove, QPointF(frame->X(609.72), frame->Y(0.3)), Qt::NoButton);
  if (!Save(*plot, directory, "plot-window-zoom.png")) return 1;

  // The spectra before two stronger A-B couplings held, each in its shade
  // and named by its coupling: Hold and live recalculation on, a new
  // coupling typed and the edit left, twice.
  plot->ClearMarks();
  plot->ResetView();
  plot->Action("Hold")->setChecked(true);
  plot->Action("RecalculateOnChange")->setChecked(true);
  Activate(form);
  auto* edit = form.findChild<QLineEdit*>(QStringLiteral("JABt"));
  for (const char* coupling : {"7", "9"}) {
    edit->setFocus();
    edit->setText(QString::fromLatin1(coupling));
    edit->clearFocus();
    QApplication::processEvents();
  }
  Activate(*plot);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(area, &leave);
  return Save(*plot, directory, "plot-window-held.png") ? 0 : 1;
}

int SaveGuide(const QDir& directory) {
  QWidget parent;
  for (const QString& page : app::UserGuidePages()) {
    QTextBrowser* browser = app::ShowUserGuide(&parent, page);
    // The browser lays a document out in steps, from the event loop.
    QDeadlineTimer deadline(500);
    while (!deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    const QString name = "guide-" + QString(page).replace(".html", ".png");
    if (!Save(*browser->window(), directory, name.toLatin1().constData())) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  app::ProgramApplication application(argc, argv);  // as the programs start
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: gui_screenshots duolex|trilex DIRECTORY [ZOOM] | gui_screenshots viewer|guide DIRECTORY\n");
    return 2;
  }
  if (std::string_view(argv[1]) == "viewer") return SaveViewer(QDir(QString::fromLocal8Bit(argv[2])));
  if (std::string_view(argv[1]) == "guide") return SaveGuide(QDir(QString::fromLocal8Bit(argv[2])));
  const int zoom = argc == 4 ? std::max(1, std::atoi(argv[3])) : 1;
  const std::string_view program = argv[1];
  const QDir directory(QString::fromLocal8Bit(argv[2]));
  if (program == "duolex") return SaveTabs(programs::Duolex(), duolex::WindowLayout(), directory, zoom);
  if (program == "trilex") return SaveTabs(programs::Trilex(), trilex::WindowLayout(), directory, zoom);
  std::fprintf(stderr, "unknown program %s\n", argv[1]);
  return 2;
}
