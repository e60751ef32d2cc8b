// Pictures of the files and the fit in the windows (not a test):
//   gui_feature_screenshots DIRECTORY
// writes measured-window.png (a measured spectrum over its simulation in the
// plot window), measured-page.pdf (the printed page with it) and
// fit-dialog.png (the fit dialog after a fit). The measured spectrum is made
// by the program itself: a simulation with other parameters and noise.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QDir>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "app/layouts.h"
#include "app/plot_window.h"
#include "app/run_window.h"
#include "app/start.h"
#include "engine/run.h"
#include "programs/program.h"
#include "platform/dialogs.h"
#include "platform/file_dialogs.h"
#include "platform/plot_output.h"
#include "platform/printing.h"

namespace {

// Stands in for the file dialogs: each open question gets `path`, and save and number questions
// are declined.
class Answers : public platform::FileDialogs {
 public:
  std::optional<QString> OpenFile(QWidget*, const QString&, const QString&, const QString&) override { return path; }
  std::optional<platform::FileChoice> SaveFile(QWidget*, const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  std::optional<int> AskNumber(QWidget*, const QString&, const QString&, int, int) override { return std::nullopt; }
  QString path;
};

// Messages are dropped, errors go to standard error, and the unsaved-changes question is answered
// with Discard, so nothing waits for a click.
class Boxes : public platform::Dialogs {
 public:
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string& text) override { std::cerr << "error: " << text << '\n'; }  platform::SaveChoice AskToSave(const std::string&) override { return platform::SaveChoice::Discard; }
};

// Stands in for the printer: the print dialog is always accepted, reloading printers does nothing,
// and each page is printed at high resolution into an A4 PDF at path_.
class PageToPdf : public platform::Printing {
 public:
  explicit PageToPdf(QString path) : path_(std::move(path)) {}
  bool ShowPrintDialog(QWidget*) override { return true; }
  void ReloadPrinters() override {}
  void PrintPage(const platform::Drawing& draw) override {
    QPrinter printer(QPrinter::HighResolution);
    platform::UsePdfFile(printer, path_, QPageSize(QPageSize::A4));
    platform::PrintPage(printer, draw);
  }

 private:
  QString path_;
};

// A strongly coupled ABC multiplet, "measured": the program's own spectrum
// at other shifts and couplings, with noise of 1.5 % of its top.
void WriteMeasured(const std::string& path) {
  // The three shifts and three couplings set here are the values the fit later has to find.
  engine::ParameterSet p(programs::Trilex().model());
  for (const auto& [key, value] : {std::pair{"VA", 612.4}, {"VB", 618.9}, {"VC", 627.3}, {"JAB", 7.2}, {"JAC", -2.1},
                                   {"JBC", 5.6}}) {
    p.Set(key, value);
  }
  std::vector<double> f;
  // 1601 frequencies from 600 to 640 Hz in steps of 0.025 (600 + 0.025 × 1600 = 640), the same
  // step the window's FINC is given.
  for (int k = 0; k <= 1600; ++k) f.push_back(600 + 0.025 * k);
  std::vector<double> y = engine::Simulate(p, f);
  // A fixed seed makes the noise, and so the pictures, the same on every run.
  std::mt19937_64 random(424242);
  std::normal_distribution<double> noise(0, 0.015 * *std::max_element(y.begin(), y.end()));
  std::ofstream out(path);
  out << "# frequency/Hz, intensity\n";
  // The simulation is scaled by 0.8 before the noise is added, so the measured heights differ from
  // the simulated ones.
  for (std::size_t k = 0; k < f.size(); ++k) out << f[k] << "," << 0.8 * y[k] + noise(random) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  app::ProgramApplication application(argc, argv);  // as the programs start
  if (argc < 2) {
    std::cerr << "usage: gui_feature_screenshots DIRECTORY\n";
    return 2;
  }
  const QDir directory(QString::fromLocal8Bit(argv[1]));
  // The measured file is written into the output directory beside the pictures.
  const std::string measured = directory.filePath(QStringLiteral("abc-measured.csv")).toStdString();
  WriteMeasured(measured);

  Boxes boxes;
  platform::DialogsOverride recordBoxes(boxes);
  Answers answers;
  // The path is set before any dialog asks, so OpenMeasuredClick reads this file.
  answers.path = QString::fromStdString(measured);
  platform::FileDialogsOverride answerFiles(answers);
  PageToPdf printing(directory.filePath(QStringLiteral("measured-page.pdf")));
  platform::PrintingOverride toPdf(printing);

  app::TForm1 form(programs::Trilex(), trilex::WindowLayout());
  auto* plot = new app::TForm2(&form);
  form.SetPlotWindow(plot);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) std::cerr << "the main window did not show\n";
  form.findChild<QLineEdit*>(QStringLiteral("PltTitle"))->setText(QStringLiteral("ABC multiplet: simulation and measurement"));
  form.findChild<QLineEdit*>(QStringLiteral("FINCt"))->setText(QStringLiteral("0.025"));
  // The measured spectrum is opened, then Calculate runs, then the page, with the parameters
  // ticked, is printed through PageToPdf into measured-page.pdf.
  form.OpenMeasuredClick();
  form.CalculateClick();
  form.findChild<QCheckBox*>(QStringLiteral("PrintParamsCheckBox"))->setChecked(true);
  form.PrintButtonClick();

  form.PlotButtonClick();
  // showNormal and a fixed size give the plot window's picture the same dimensions on every run.
  plot->showNormal();
  plot->resize(1200, 800);
  if (!QTest::qWaitForWindowExposed(plot)) std::cerr << "the plot window did not show\n";
  QTest::qWait(200);
  plot->grab().save(directory.filePath(QStringLiteral("measured-window.png")));

  // The fit of the three shifts and three couplings, from the designed
  // defaults, and its results.
  form.FitClick();
  // FitDialog and its table must exist under these names once FitClick returns; rows are matched
  // by the key in column 0, only the six keys are ticked, and other rows stay as they were.
  auto* dialog = form.findChild<QDialog*>(QStringLiteral("FitDialog"));
  auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("FitParameters"));
  for (int row = 0; row < table->rowCount(); ++row) {
    const QString key = table->item(row, 0)->text();
    if (key == "VA" || key == "VB" || key == "VC" || key == "JAB" || key == "JAC" || key == "JBC") {
      table->item(row, 0)->setCheckState(Qt::Checked);
    }
  }
  dialog->findChild<QPushButton*>(QStringLiteral("FitButton"))->click();
  auto* apply = dialog->findChild<QPushButton*>(QStringLiteral("ApplyButton"));
  // Apply becomes enabled when the fit has finished; the wait polls every 50 ms for at most 120000
  // ms, and the picture is taken either way.
  for (int waited = 0; !apply->isEnabled() && waited < 120000; waited += 50) QTest::qWait(50);
  dialog->resize(760, 720);
  QTest::qWait(100);
  dialog->grab().save(directory.filePath(QStringLiteral("fit-dialog.png")));
  std::cout << dialog->findChild<QPlainTextEdit*>(QStringLiteral("FitReport"))->toPlainText().toStdString();
  // Apply hands the fitted values back to the window, and the plot is grabbed again into
  // fit-window.png to show the result.
  apply->click();
  QTest::qWait(200);
  plot->grab().save(directory.filePath(QStringLiteral("fit-window.png")));
  return 0;
}
