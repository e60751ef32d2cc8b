// Pictures of the windows' dynamic NMR (not a test):
//   gui_exchange_screenshots DIRECTORY
// writes polylex-exchange-one-site.png and polylex-exchange.png (the
// "Exchange" tab of polylex with one site, and with two sites, a ring-flip
// permutation and site B's own values) and series-dialog.png (the series
// dialog of duolex after the fit of five spectra of an exchanging pair from
// slow exchange through coalescence to fast, made by the program itself from
// DH = 60 kJ/mol and DS = -15 J/(mol K) with 1 % noise).
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "app/layouts.h"
#include "app/plot_window.h"
#include "app/polylex_window.h"
#include "app/run_window.h"
#include "app/series_dialog.h"
#include "app/start.h"
#include "engine/run.h"
#include "fitting/series_fit.h"
#include "platform/dialogs.h"
#include "platform/file_dialogs.h"
#include "programs/program.h"

namespace {

// Stands in for the file dialogs: each open question gets `path`, which must be set before the
// dialog asks, and save and number questions are declined.
class Answers : public platform::FileDialogs {
 public:
  std::optional<QString> OpenFile(QWidget*, const QString&, const QString&, const QString&) override { return path; }
  std::optional<platform::FileChoice> SaveFile(QWidget*, const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  std::optional<int> AskNumber(QWidget*, const QString&, const QString&, int, int) override { return std::nullopt; }
  QString path;
};

// Stands in for the message boxes so nothing waits for a click: text goes to standard error, and
// unsaved changes are discarded.
class Boxes : public platform::Dialogs {
 public:
  void ShowMessage(const std::string& text) override { std::cerr << text << '\n'; }
  void ShowError(const std::string& text) override { std::cerr << "error: " << text << '\n'; }
  platform::SaveChoice AskToSave(const std::string&) override { return platform::SaveChoice::Discard; }
};

// Types `text` into the line edit named `edit`; a missing edit is reported and skipped, so the
// other pictures are still made.
void Type(QWidget& form, const char* edit, const char* text) {
  auto* line = form.findChild<QLineEdit*>(QString::fromLatin1(edit));
  if (line == nullptr) {
    std::cerr << "no edit " << edit << '\n';
    return;
  }
  line->setText(QString::fromLatin1(text));
}

void Grab(QWidget& widget, const QDir& directory, const char* name) {
  // The wait lets pending events and repaints run before the widget is drawn into a PNG file in
  // `directory`.
  QTest::qWait(150);
  widget.grab().save(directory.filePath(QString::fromLatin1(name)));
}

// The polylex window on its "Exchange" tab: one site, then two.
void ExchangeTab(const QDir& directory) {
  app::PolylexWindow form;
  form.SetPlotWindow(new app::TForm2(&form));
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) std::cerr << "the polylex window did not show\n";
  // The tab control and the exchange page are found by object name; both must exist under these
  // names.
  auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  pages->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("TabSheetExchange")));
  Type(form, "XPERMt", "2143");
  Type(form, "XRATEt", "25");
  Grab(form, directory, "polylex-exchange-one-site.png");
  form.findChild<QSpinBox*>(QString::fromLatin1(app::kSiteCount))->setValue(2);
  Type(form, "PBt", "0.3");
  Type(form, "KABt", "40");
  Type(form, "V1Bt", "640");
  Type(form, "J12Bt", "-3.5");
  Grab(form, directory, "polylex-exchange.png");
  form.CalculateClick();
}

// A spectrum of the two-spin exchange at `kelvin`, with 1 % noise.
std::string Spectrum(double kelvin, unsigned seed) {
  engine::ParameterSet values(programs::Duolex().model());
  values.Set("AJB", 0);
  values.Set("DELTA", 9);
  // RT is the inverse of fitting::EyringRate for DH = 60 kJ/mol and DS = -15 J/(mol K), so a
  // warmer spectrum gets a shorter RT.
  values.Set("RT", 1 / fitting::EyringRate(60, -15, kelvin));
  std::vector<double> f;
  // 601 frequencies from -15 to 15 Hz in steps of 0.05: k = 600 gives -15 + 30 = 15.
  for (int k = 0; k <= 600; ++k) f.push_back(-15 + 0.05 * k);
  std::vector<double> y = engine::Simulate(values, f);
  // The noise is 1 % of the largest absolute intensity, so a negative extreme counts as well as a
  // positive one.
  const double top = std::fabs(*std::max_element(y.begin(), y.end(), [](double a, double b) {
    return std::fabs(a) < std::fabs(b);
  }));
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0, 0.01 * top);
  std::ostringstream text;
  for (std::size_t k = 0; k < f.size(); ++k) text << f[k] << "," << y[k] + noise(random) << "\n";
  return text.str();
}

void SeriesDialog(const QDir& directory, Answers& answers) {
  std::ofstream series(directory.filePath(QStringLiteral("series.txt")).toStdString());
  series << "# an exchanging pair, 9 Hz apart\n";
  unsigned seed = 11;
  for (const int kelvin : {285, 292, 300, 308, 316}) {
    const std::string name = "pair-" + std::to_string(kelvin) + "K.csv";
    // Seeds 11 to 15, one per temperature, give five different noises that repeat on every run.
    std::ofstream(directory.filePath(QString::fromStdString(name)).toStdString()) << Spectrum(kelvin, seed++);
    // A series line is the file name, one blank and the temperature in kelvin; the names are
    // relative to series.txt beside them.
    series << name << ' ' << kelvin << '\n';
  }
  series.close();
  app::TForm1 form(programs::Duolex(), duolex::WindowLayout());
  form.SetPlotWindow(new app::TForm2(&form));
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) std::cerr << "the duolex window did not show\n";
  Type(form, "AJBt", "0");
  Type(form, "DELTAt", "9");
  form.SeriesClick();
  auto* dialog = form.findChild<app::SeriesDialog*>(QStringLiteral("SeriesDialog"));
  answers.path = directory.filePath(QStringLiteral("series.txt"));
  dialog->OpenSeries();
  // The fit starts DH at 45, away from the 60 that made the spectra.
  dialog->findChild<QLineEdit*>(QStringLiteral("SeriesDH"))->setText(QStringLiteral("45"));
  dialog->StartFit();
  // Polls every 50 ms while the fit runs, for at most 120000 ms; the picture is taken either way.
  for (int waited = 0; dialog->Running() && waited < 120000; waited += 50) QTest::qWait(50);
  QTest::qWait(100);
  if (dialog->Result()) std::cout << fitting::FormatSeriesReport(*dialog->Result());
  dialog->resize(900, 980);
  Grab(*dialog, directory, "series-dialog.png");
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is chosen unless one is already set, and it must be set before the
  // application object exists.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Test mode sends QStandardPaths to test locations, so the user's own settings are neither read
  // nor changed.
  QStandardPaths::setTestModeEnabled(true);
  app::ProgramApplication application(argc, argv);  // as the programs start
  if (argc < 2) {
    std::cerr << "usage: gui_exchange_screenshots DIRECTORY\n";
    return 2;
  }
  const QDir directory(QString::fromLocal8Bit(argv[1]));
  Boxes boxes;
  platform::DialogsOverride recordBoxes(boxes);
  Answers answers;
  platform::FileDialogsOverride answerFiles(answers);
  ExchangeTab(directory);
  SeriesDialog(directory, answers);
  return 0;
}
