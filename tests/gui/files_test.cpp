// The main window's files and long runs, offscreen: parameter files in and
// out, the spectrum exported, a measured spectrum over the plot and the
// page, the fit dialog to a finished fit and Apply, the scan dialog to a stack.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "engine/broadening.h"
#include "engine/run.h"
#include "analysis/peaks.h"
#include "app/window_files.h"
#include "platform/events.h"
#include "formats/formats.h"
#include "tests/gui/gui_support.h"
#include "tests/gui/pdf_text.h"

namespace {

using gui_testing::Duolex;
using gui_testing::Files;
using gui_testing::Window;

std::string ReadFile(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll().toStdString();
}

void WriteFile(const QString& path, const std::string& content) { std::ofstream(path.toStdString()) << content; }

QAction* Action(QWidget& form, const char* name) { return gui_testing::Find<QAction>(form, name); }

TEST(WindowFiles, ParameterFilesCarryTheEditsTheBoxesAndThePlotTexts) {
  Window<Duolex> window;
  Files files;
  window.TypeAndLeave("DELTAt", "7.5");
  window.Edit("PltTitle")->setText(QStringLiteral("AB at 7.5 Hz"));
  window.Click("DensityMatrixSelect");
  window.Click("P12ImCheckBox");  // leaves P13Im, P24Im, P34Im ticked
  files.Answer(files.Path("ab.txt"));
  Action(window.form, "SaveParameters1")->trigger();
  const std::string saved = ReadFile(files.Path("ab.txt"));
  EXPECT_TRUE(saved.starts_with("# duolex parameters, version 2\n")) << saved;
  for (const char* line : {"\nDELTA = 7.5\n", "\nTITLE = AB at 7.5 Hz\n", "\nOBSERVE = P13Im,P24Im,P34Im\n",
                           "\nPENSIZE = 2\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  }

  // Another window opens it: every edit, box and plot text as saved, and the
  // next Calculate reads them.
  Window<Duolex> other;
  other.Click("Calculate");
  ASSERT_FALSE(other.form.State().ReadEveryEdit);
  files.Answer(files.Path("ab.txt"));
  Action(other.form, "OpenParameters1")->trigger();
  EXPECT_TRUE(other.dialogs.errors.empty()) << other.dialogs.errors.front();
  EXPECT_EQ(other.Edit("DELTAt")->text(), QStringLiteral("7.5"));
  EXPECT_EQ(other.Edit("PltTitle")->text(), QStringLiteral("AB at 7.5 Hz"));
  EXPECT_TRUE(gui_testing::Find<QCheckBox>(other.form, "DensityMatrixSelect")->isChecked());
  EXPECT_FALSE(gui_testing::Find<QCheckBox>(other.form, "P12ImCheckBox")->isChecked());
  EXPECT_TRUE(other.form.State().ReadEveryEdit);
  other.Click("Calculate");
  EXPECT_EQ(other.Parameters()["DELTA"], 7.5);
  EXPECT_EQ(other.form.State().Plot.Title, "AB at 7.5 Hz");

  // A file with a fault is refused whole, naming the file and the line.
  WriteFile(files.Path("bad.txt"), "# duolex parameters\nDELTA = 3\nAJB = two\n");
  files.Answer(files.Path("bad.txt"));
  Action(other.form, "OpenParameters1")->trigger();
  ASSERT_EQ(other.dialogs.errors.size(), 1u);
  EXPECT_NE(other.dialogs.errors[0].find("bad.txt, line 3"), std::string::npos) << other.dialogs.errors[0];
  EXPECT_EQ(other.Edit("DELTAt")->text(), QStringLiteral("7.5"));
}

// GB has no control on the designed form: a parameter file sets it, the next
// Calculate broadens with it, and Save Parameters keeps it.
TEST(WindowFiles, TheGaussianBroadeningOffTheFormComesAndGoesWithParameterFiles) {
  Window<Duolex> window;
  Files files;
  EXPECT_EQ(window.form.findChild<QLineEdit*>(QStringLiteral("GBt")), nullptr);
  WriteFile(files.Path("gb.txt"), "# duolex parameters\nGB = 0.7\nFINC = 0.1\n");
  files.Answer(files.Path("gb.txt"));
  Action(window.form, "OpenParameters1")->trigger();
  ASSERT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
  window.Click("Calculate");
  EXPECT_EQ(window.Parameters()["GB"], 0.7);
  engine::ParameterSet plain = window.Parameters();
  plain.Set("GB", 0);
  const engine::RunResult unbroadened = engine::Run(plain);
  std::vector<double> expected = unbroadened.intensity;
  engine::BroadenGaussian(unbroadened.frequency, expected, 0.7);
  EXPECT_EQ(window.form.State().LastRun->intensity, expected);
  files.Answer(files.Path("saved.txt"));
  Action(window.form, "SaveParameters1")->trigger();
  EXPECT_NE(ReadFile(files.Path("saved.txt")).find("\nGB = 0.7\n"), std::string::npos);
}

// A save that cannot be completed (here: the file size limit of the process
// stops the write) replaces nothing.
TEST(WindowFiles, AFailedSaveLeavesTheOldFileAsItWas) {
  Window<Duolex> window;
  Files files;
  const std::string old = std::string(4096, '#') + "\n";
  WriteFile(files.Path("kept.txt"), old);
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  struct rlimit small = limit;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  files.Answer(files.Path("kept.txt"));
  Action(window.form, "SaveParameters1")->trigger();
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ASSERT_EQ(window.dialogs.errors.size(), 1u);
  EXPECT_TRUE(window.dialogs.errors[0].starts_with("Cannot write ")) << window.dialogs.errors[0];
  EXPECT_EQ(ReadFile(files.Path("kept.txt")), old);
  EXPECT_EQ(QDir(files.directory.path()).entryList(QDir::Files).size(), 1) << "a temporary file was left behind";
}

TEST(WindowFiles, ExportSpectrumWritesTheLastTableAsCsvOrJcampDx) {
  Window<Duolex> window;
  Files files;
  files.Answer(files.Path("before.csv"));
  Action(window.form, "ExportSpectrum1")->trigger();
  EXPECT_EQ(window.dialogs.messages, std::vector<std::string>{"Do CALCULATE first"});
  EXPECT_FALSE(QFile::exists(files.Path("before.csv")));

  window.TypeAndLeave("FINCt", "0.1");
  window.Click("Calculate");
  files.files.answers.clear();
  files.Answer(files.Path("ab.csv"));
  Action(window.form, "ExportSpectrum1")->trigger();
  const auto& table = *window.form.State().Table;
  const auto points = static_cast<std::size_t>(table.PointCount + 1);
  EXPECT_EQ(ReadFile(files.Path("ab.csv")),
            formats::SpectrumCsv(std::span(table.Frequency).first(points), std::span(table.Intensity).first(points)));

  // A name without a known extension takes the type chosen in the dialog.
  files.Answer(files.Path("ab-spectrum"), QStringLiteral("JCAMP-DX (*.jdx *.dx *.jcamp)"));
  Action(window.form, "ExportSpectrum1")->trigger();
  const std::string jdx = ReadFile(files.Path("ab-spectrum"));
  EXPECT_TRUE(jdx.starts_with("##TITLE=Title for Plot")) << jdx.substr(0, 80);
  EXPECT_NE(jdx.find("##$PROGRAM=duolex"), std::string::npos);
  const auto read = formats::ReadSpectrum(jdx, "ab-spectrum");
  EXPECT_EQ(read.x.size(), points);
}

// The window saves by the rule of every writer: a device is written into and
// stays a device, with its write errors reported; a text that no text file
// holds is refused; a printed PDF page goes through the same saving.
TEST(WindowFiles, SavesWriteIntoDevicesAndRefuseWhatNoFileHolds) {
  Window<Duolex> window;
  Files files;
  // Nodes of the null and the full device in the test's folder where the
  // test may make them (as root); otherwise links to the system's nodes.
  const auto device = [&](const char* name, unsigned minor) {
    const QString path = files.Path(name);
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, ::makedev(1, minor)) != 0) {
      QFile::link(minor == 7 ? QStringLiteral("/dev/full") : QStringLiteral("/dev/null"), path);
    }
    return path;
  };
  const QString null = device("null.csv", 3), full = device("full.txt", 7), fullPage = device("full.pdf", 7);
  window.TypeAndLeave("FINCt", "0.1");
  window.Click("Calculate");

  files.Answer(null);
  Action(window.form, "ExportSpectrum1")->trigger();
  files.Answer(full);
  Action(window.form, "SaveParameters1")->trigger();
  ASSERT_EQ(window.dialogs.errors.size(), 1u);
  EXPECT_EQ(window.dialogs.errors[0], "Cannot write " + full.toStdString() + ": No space left on device");

  window.Edit("PltTitle")->setText(QStringLiteral("AB\u0001"));
  files.Answer(files.Path("ab.jdx"));
  Action(window.form, "ExportSpectrum1")->trigger();
  ASSERT_EQ(window.dialogs.errors.size(), 2u);
  EXPECT_EQ(window.dialogs.errors[1],
            "cannot write ##TITLE: \"AB\\x01\" holds the control byte 0x01, which a text file cannot hold");
  EXPECT_FALSE(QFile::exists(files.Path("ab.jdx")));

  QPrinter printer(QPrinter::HighResolution);
  platform::UsePdfFile(printer, fullPage, QPageSize(QPageSize::A4));
  try {
    platform::PrintPage(printer, [](display::Canvas& page) { page.TextOut(10, 10, "page"); });
    ADD_FAILURE() << "no error";
  } catch (const engine::InputOutputError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write " + fullPage.toStdString() + ": No space left on device");
  }
  for (const QString& path : {null, full, fullPage}) {
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << path.toStdString();
  }
}

// An export describes the spectrum it holds: the labels are the values and
// the observation that the run computed it with, whatever the edits hold
// since; a first run that was refused leaves nothing to export.
TEST(WindowFiles, ExportedLabelsAreThoseOfTheRunThatComputedTheSpectrum) {
  Window<Duolex> window;
  Files files;
  window.TypeAndLeave("FMAXt", "1e9");
  window.Click("Calculate");  // too many points: refused
  ASSERT_EQ(window.dialogs.messages.size(), 1u);
  files.Answer(files.Path("nothing.csv"));
  Action(window.form, "ExportSpectrum1")->trigger();
  EXPECT_EQ(window.dialogs.messages.back(), "Do CALCULATE first");
  EXPECT_FALSE(QFile::exists(files.Path("nothing.csv")));

  files.files.answers.clear();
  window.TypeAndLeave("FMAXt", "10");
  window.TypeAndLeave("DELTAt", "0.1");  // near-zero rule: stays 0.1
  window.TypeAndLeave("AJBt", "0");      // near-zero rule: 1e-5 is what runs
  window.Click("Calculate");
  window.TypeAndLeave("DELTAt", "9.5");
  window.Click("DensityMatrixSelect");
  files.Answer(files.Path("ab.jdx"));
  Action(window.form, "ExportSpectrum1")->trigger();
  const std::string jdx = ReadFile(files.Path("ab.jdx"));
  for (const char* label : {"\n##$DELTA=0.1\n", "\n##$AJB=1e-05\n", "\n##$FMAX=10\n", "\n##$OBSERVE=default\n"}) {
    EXPECT_NE(jdx.find(label), std::string::npos) << label;
  }
  EXPECT_EQ(jdx.find("9.5"), std::string::npos);

  // The next run's export carries the next run's values.
  window.Click("Calculate");
  files.Answer(files.Path("next.jdx"));
  Action(window.form, "ExportSpectrum1")->trigger();
  const std::string next = ReadFile(files.Path("next.jdx"));
  for (const char* label : {"\n##$DELTA=9.5\n", "\n##$OBSERVE=P12Im,P13Im,P24Im,P34Im\n"}) {
    EXPECT_NE(next.find(label), std::string::npos) << label;
  }
  EXPECT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
}

// Save Parameters writes the edits, which may differ from the values of the
// last run, and its dialog says so.
TEST(WindowFiles, SaveParametersSaysThatItSavesTheEdits) {
  Window<Duolex> window;
  Files files;
  window.Click("Calculate");
  window.TypeAndLeave("DELTAt", "9.5");
  files.Answer(files.Path("edits.txt"));
  Action(window.form, "SaveParameters1")->trigger();
  ASSERT_EQ(files.files.captions.size(), 1u);
  EXPECT_EQ(files.files.captions[0], app::kSaveParametersCaption);
  EXPECT_NE(files.files.captions[0].find("the texts in the edits now, not the values of the last Calculate"),
            std::string::npos);
  EXPECT_NE(ReadFile(files.Path("edits.txt")).find("\nDELTA = 9.5\n"), std::string::npos);
}

TEST(WindowFiles, AMeasuredSpectrumLiesOverThePlotAndThePageUntilCleared) {
  Window<Duolex> window;
  Files files;
  EXPECT_FALSE(Action(window.form, "ClearMeasured1")->isEnabled());
  WriteFile(files.Path("sample.csv"), "# frequency, intensity\nHz,a.u.\n-5,0.1\n0,0.5\n5,0.2\n");
  files.Answer(files.Path("sample.csv"));
  Action(window.form, "OpenMeasured1")->trigger();
  ASSERT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
  ASSERT_TRUE(window.form.MeasuredSpectrum().has_value());
  EXPECT_EQ(window.form.MeasuredSpectrum()->name, "sample.csv");
  EXPECT_TRUE(Action(window.form, "ClearMeasured1")->isEnabled());

  // On the printed page, in its colour, named in the legend.
  window.Click("Calculate");
  window.Click("PrintButton");
  ASSERT_EQ(window.printing.pages.size(), 1u);
  EXPECT_TRUE(gui_testing::Contains(gui_testing::ReadPdfWords(window.printing.pages[0]), "sample.csv"));

  // A file with three columns asks which one is the signal.
  WriteFile(files.Path("three.txt"), "1 2 30\n2 3 40\n3 4 50\n");
  files.files.number = 3;
  files.Answer(files.Path("three.txt"));
  Action(window.form, "OpenMeasured1")->trigger();
  ASSERT_EQ(files.files.questions.size(), 1u);
  EXPECT_EQ(window.form.MeasuredSpectrum()->y, (std::vector<double>{30, 40, 50}));

  // A broken file changes nothing.
  WriteFile(files.Path("broken.csv"), "1,2\n2,x\n");
  files.Answer(files.Path("broken.csv"));
  Action(window.form, "OpenMeasured1")->trigger();
  ASSERT_EQ(window.dialogs.errors.size(), 1u);
  EXPECT_NE(window.dialogs.errors[0].find("broken.csv, line 2"), std::string::npos) << window.dialogs.errors[0];
  EXPECT_EQ(window.form.MeasuredSpectrum()->name, "three.txt");

  Action(window.form, "ClearMeasured1")->trigger();
  EXPECT_FALSE(window.form.MeasuredSpectrum().has_value());
  EXPECT_FALSE(Action(window.form, "ClearMeasured1")->isEnabled());
}

// The pixels of the measured spectrum's colour on the screen, where the
// window is shown: what the user sees, not a fresh drawing.
int MeasuredPixelsShown(QWidget& window) {
  QTest::qWait(100);
  const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
  const display::Rgb colour = display::kMeasuredColour;
  int count = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) count += shown.pixelColor(x, y) == QColor(colour.red, colour.green, colour.blue);
  }
  return count;
}

// The plot window open beside the main window shows a measured spectrum as
// soon as it is opened, and drops it as soon as it is cleared.
TEST(WindowFiles, TheOpenPlotWindowShowsAMeasuredSpectrumAtOnce) {
  Window<Duolex> window;
  Files files;
  window.Click("Calculate");
  window.Click("PlotButton");
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.form2));
  window.form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window.form));
  EXPECT_EQ(MeasuredPixelsShown(*window.form2), 0);

  WriteFile(files.Path("m.csv"), "-5,0.1\n0,0.5\n5,0.2\n");
  files.Answer(files.Path("m.csv"));
  Action(window.form, "OpenMeasured1")->trigger();
  EXPECT_GT(MeasuredPixelsShown(*window.form2), 0);
  Action(window.form, "ClearMeasured1")->trigger();
  EXPECT_EQ(MeasuredPixelsShown(*window.form2), 0);
}

// A measured spectrum brings its spectrometer frequency where SF is unset,
// and leaves one that was given as it is.
TEST(WindowFiles, AMeasuredSpectrumSetsAnUnsetSpectrometerFrequency) {
  Window<Duolex> window;
  Files files;
  WriteFile(files.Path("m.jdx"),
            "##TITLE=m\n##JCAMP-DX=5.01\n##DATA TYPE=NMR SPECTRUM\n##.OBSERVE FREQUENCY=300.13\n##XUNITS=HZ\n"
            "##YUNITS=ARBITRARY UNITS\n##NPOINTS=3\n##XYPOINTS=(XY..XY)\n-5,0.1\n0,0.5\n5,0.2\n##END=\n");
  files.Answer(files.Path("m.jdx"));
  Action(window.form, "OpenMeasured1")->trigger();
  ASSERT_TRUE(window.form.MeasuredSpectrum().has_value());
  EXPECT_EQ(window.form.State().Values["SF"], 300.13);

  std::string other = ReadFile(files.Path("m.jdx"));
  other.replace(other.find("300.13"), 6, "500");
  WriteFile(files.Path("n.jdx"), other);
  files.Answer(files.Path("n.jdx"));
  Action(window.form, "OpenMeasured1")->trigger();
  EXPECT_EQ(window.form.State().Values["SF"], 300.13);
}

// Open reads a file whole and bounded, or not at all: a parameter "file"
// that never ends stops at the limit, a binary file opened as a spectrum is
// said to be no text before any column is asked for.
TEST(WindowFiles, OpenTakesNoFileThatIsEndlessOrNotText) {
  Window<Duolex> window;
  Files files;
  window.TypeAndLeave("DELTAt", "7.5");
  files.Answer(QStringLiteral("/dev/zero"));
  Action(window.form, "OpenParameters1")->trigger();
  ASSERT_EQ(window.dialogs.errors.size(), 1u);
  EXPECT_EQ(window.dialogs.errors[0],
            "Cannot read /dev/zero: more than 1 MiB (1048576 bytes), the most a parameter file holds");
  EXPECT_EQ(window.Edit("DELTAt")->text(), QStringLiteral("7.5"));

  WriteFile(files.Path("picture.csv"), std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR 1 2 3\n4 5 6\n", 24));
  files.Answer(files.Path("picture.csv"));
  Action(window.form, "OpenMeasured1")->trigger();
  EXPECT_TRUE(files.files.questions.empty()) << files.files.questions.front();
  ASSERT_EQ(window.dialogs.errors.size(), 2u);
  EXPECT_EQ(window.dialogs.errors[1], "picture.csv, line 3: not a text file: byte 0x00 in \"\\x00\\x00\\x00\\x0DIHDR 1 2 3\"");
  EXPECT_FALSE(window.form.MeasuredSpectrum().has_value());
}

// A two-spin exchange spectrum near coalescence, measured with noise.
void WriteMeasured(const QString& path, double rt, double delta) {
  engine::ParameterSet values(programs::Duolex().model());
  values.Set("AJB", 0);
  values.Set("RT", rt);
  values.Set("DELTA", delta);
  std::vector<double> f;
  for (int k = 0; k <= 600; ++k) f.push_back(-15 + 0.05 * k);
  std::vector<double> y = engine::Simulate(values, f);
  std::mt19937_64 random(2718);
  std::normal_distribution<double> noise(0, 0.002);
  for (double& v : y) v += noise(random);
  std::ostringstream text;
  for (std::size_t k = 0; k < f.size(); ++k) text << f[k] << "," << y[k] << "\n";
  WriteFile(path, text.str());
}

TEST(WindowRuns, TheFitDialogFitsOffTheWindowThreadAndAppliesItsValues) {
  Window<Duolex> window;
  Files files;
  WriteMeasured(files.Path("exchange.csv"), 0.04, 9);
  for (const auto& [edit, text] : {std::pair{"AJBt", "0"}, {"FMINt", "-15"}, {"FMAXt", "15"}, {"FINCt", "0.05"},
                                   {"RTt", "0.03"}, {"DELTAt", "8"}}) {
    window.TypeAndLeave(edit, text);
  }
  files.Answer(files.Path("exchange.csv"));
  Action(window.form, "OpenMeasured1")->trigger();
  Action(window.form, "Fit1")->trigger();
  auto* dialog = gui_testing::Find<QDialog>(window.form, "FitDialog");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  auto* table = gui_testing::Find<QTableWidget>(*dialog, "FitParameters");
  for (int row = 0; row < table->rowCount(); ++row) {
    const QString key = table->item(row, 0)->text();
    if (key == "RT" || key == "DELTA") table->item(row, 0)->setCheckState(Qt::Checked);
    if (key == "RT") {
      EXPECT_EQ(table->item(row, 2)->text(), QStringLiteral("0.03"));
    }
  }
  // The progress bar moves with the fit's reports, never back.
  std::vector<int> shown;
  QObject::connect(gui_testing::Find<QProgressBar>(*dialog, "FitProgress"), &QProgressBar::valueChanged,
                   [&](int value) { shown.push_back(value); });
  QTest::mouseClick(gui_testing::Find<QPushButton>(*dialog, "FitButton"), Qt::LeftButton);
  EXPECT_TRUE(gui_testing::Find<QPushButton>(*dialog, "CancelFitButton")->isEnabled());  // running, window free
  auto* apply = gui_testing::Find<QPushButton>(*dialog, "ApplyButton");
  QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 60000);
  ASSERT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
  ASSERT_GE(shown.size(), 2u);
  const std::vector<int> running(shown.begin(), shown.end() - 1);  // the last is the finish
  EXPECT_GE(std::set<int>(running.begin(), running.end()).size(), 3u);
  EXPECT_TRUE(std::is_sorted(running.begin(), running.end()));
  const QString report = gui_testing::Find<QPlainTextEdit>(*dialog, "FitReport")->toPlainText();
  // The keys in the order of the list; each value within four standard errors.
  EXPECT_TRUE(report.startsWith(QStringLiteral("DELTA = 9.0"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("\nRT = 0.039"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QString::fromUtf8("\xC2\xB1"))) << report.toStdString();

  QTest::mouseClick(apply, Qt::LeftButton);
  EXPECT_NEAR(window.Edit("RTt")->text().toDouble(), 0.04, 0.001);
  EXPECT_NEAR(window.Edit("DELTAt")->text().toDouble(), 9, 0.1);
  EXPECT_FALSE(window.form.State().ReadEveryEdit);  // Apply ran Calculate with them
  EXPECT_NEAR(window.Parameters()["RT"], 0.04, 0.001);
  const auto traces = window.form.WindowPlot().inputs.traces;
  ASSERT_EQ(traces.size(), 3u);  // the measured spectrum, the fit and its residual under them
  EXPECT_EQ(traces[2].legend, "residual");
  EXPECT_FALSE(traces[2].normalise);
}

// A fit result belongs to the measured spectrum and the start values it was
// fitted from: another spectrum or other start values clear it from the
// dialog, and Apply refuses a result that no longer belongs.
TEST(WindowRuns, AFitResultIsClearedWhenItsSpectrumOrStartChanges) {
  Window<Duolex> window;
  Files files;
  WriteMeasured(files.Path("first.csv"), 0.04, 9);
  WriteMeasured(files.Path("second.csv"), 0.02, 6);
  for (const auto& [edit, text] : {std::pair{"AJBt", "0"}, {"FMINt", "-15"}, {"FMAXt", "15"}, {"FINCt", "0.05"},
                                   {"RTt", "0.03"}, {"DELTAt", "8"}}) {
    window.TypeAndLeave(edit, text);
  }
  files.Answer(files.Path("first.csv"));
  Action(window.form, "OpenMeasured1")->trigger();
  Action(window.form, "Fit1")->trigger();
  auto* dialog = gui_testing::Find<QDialog>(window.form, "FitDialog");
  ASSERT_NE(dialog, nullptr);
  auto* table = gui_testing::Find<QTableWidget>(*dialog, "FitParameters");
  auto* apply = gui_testing::Find<QPushButton>(*dialog, "ApplyButton");
  auto* report = gui_testing::Find<QPlainTextEdit>(*dialog, "FitReport");
  const auto fit = [&] {
    for (int row = 0; row < table->rowCount(); ++row) {
      const QString key = table->item(row, 0)->text();
      if (key == "RT" || key == "DELTA") table->item(row, 0)->setCheckState(Qt::Checked);
    }
    QTest::mouseClick(gui_testing::Find<QPushButton>(*dialog, "FitButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 60000);
  };
  const auto fittedColumnEmpty = [&] {
    for (int row = 0; row < table->rowCount(); ++row) {
      if (!table->item(row, 3)->text().isEmpty()) return false;
    }
    return true;
  };
  fit();
  QTest::mouseClick(apply, Qt::LeftButton);
  EXPECT_NEAR(window.Edit("DELTAt")->text().toDouble(), 9, 0.1);
  QTest::mouseClick(gui_testing::Find<QPushButton>(*dialog, "CloseButton"), Qt::LeftButton);

  const auto typeInTheMainWindow = [&](const char* edit, const char* text) {
    window.form.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow() == &window.form);
    gui_testing::Find<QTabWidget>(window.form, "PageControl1")->setCurrentWidget(window.Edit(edit)->parentWidget());
    window.TypeAndLeave(edit, text);
  };
  // Another spectrum and another start: the old result is gone.
  files.Answer(files.Path("second.csv"));
  Action(window.form, "OpenMeasured1")->trigger();
  typeInTheMainWindow("DELTAt", "7");
  Action(window.form, "Fit1")->trigger();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_TRUE(report->toPlainText().isEmpty()) << report->toPlainText().toStdString();
  EXPECT_TRUE(fittedColumnEmpty());
  EXPECT_FALSE(gui_testing::Find<QLabel>(*dialog, "FitStatus")->text().startsWith(QStringLiteral("Applied")));

  // A start changed beside the open dialog clears the result there; one
  // still being typed (the edit not yet left) is no start of it either, and
  // Apply refuses it: the edits stay as typed.
  fit();
  typeInTheMainWindow("RTt", "0.025");
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_TRUE(fittedColumnEmpty());
  fit();
  window.form.activateWindow();
  QTRY_VERIFY(QApplication::activeWindow() == &window.form);
  window.Type("RTt", "0.02");
  window.dialogs.errors.clear();
  QTest::mouseClick(apply, Qt::LeftButton);
  ASSERT_EQ(window.dialogs.errors.size(), 1u);
  EXPECT_EQ(window.dialogs.errors[0],
            "The fit was made of another measured spectrum or from other start values: fit again");
  EXPECT_EQ(window.Edit("RTt")->text(), QStringLiteral("0.02"));
  EXPECT_EQ(window.Edit("DELTAt")->text(), QStringLiteral("7"));
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_TRUE(fittedColumnEmpty());
  typeInTheMainWindow("RTt", "0.025");

  // Fitted and applied from this start, the result stays offered while
  // nothing changes; clearing the spectrum clears it.
  fit();
  QTest::mouseClick(apply, Qt::LeftButton);
  EXPECT_NEAR(window.Edit("DELTAt")->text().toDouble(), 6, 0.1);
  Action(window.form, "Fit1")->trigger();
  EXPECT_TRUE(apply->isEnabled());
  Action(window.form, "ClearMeasured1")->trigger();
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_TRUE(report->toPlainText().isEmpty());
}

// A range end in the fit or scan dialog that is not a number is refused with
// its field named, and nothing runs.
TEST(WindowRuns, ARangeEndThatIsNotANumberIsNamed) {
  Window<Duolex> window;
  Files files;
  WriteFile(files.Path("m.csv"), "-5,0.1\n0,0.5\n5,0.2\n");
  files.Answer(files.Path("m.csv"));
  Action(window.form, "OpenMeasured1")->trigger();
  Action(window.form, "Fit1")->trigger();
  auto* fit = gui_testing::Find<QDialog>(window.form, "FitDialog");
  ASSERT_NE(fit, nullptr);
  auto* table = gui_testing::Find<QTableWidget>(*fit, "FitParameters");
  table->item(0, 0)->setCheckState(Qt::Checked);
  const struct {
    const char* low;
    const char* high;
    const char* error;
  } ranges[] = {
      {"-5", "5x", "\"5x\" is an invalid float\r\nThe fit range's high end needs a number"},
      {"1O", "5", "\"1O\" is an invalid float\r\nThe fit range's low end needs a number"},
      {"6.7ppm", "7.6ppm",
       "\"6.7ppm\" is in ppm, which needs the spectrometer frequency: SF is unknown (0); give SF in MHz\r\nThe fit "
       "range's low end in ppm needs the spectrometer frequency SF"},
  };
  for (const auto& r : ranges) {
    gui_testing::Find<QLineEdit>(*fit, "RangeLow")->setText(r.low);
    gui_testing::Find<QLineEdit>(*fit, "RangeHigh")->setText(r.high);
    QTest::mouseClick(gui_testing::Find<QPushButton>(*fit, "FitButton"), Qt::LeftButton);
    EXPECT_EQ(window.dialogs.errors.back(), r.error);
    EXPECT_FALSE(gui_testing::Find<QPushButton>(*fit, "CancelFitButton")->isEnabled());  // nothing runs
  }

  Action(window.form, "Scan1")->trigger();
  auto* scan = gui_testing::Find<QDialog>(window.form, "ScanDialog");
  ASSERT_NE(scan, nullptr);
  gui_testing::Find<QLineEdit>(*scan, "ScanFrom")->setText(QStringLiteral("0.1"));
  gui_testing::Find<QLineEdit>(*scan, "ScanTo")->setText(QStringLiteral("l"));
  QTest::mouseClick(gui_testing::Find<QPushButton>(*scan, "RunScanButton"), Qt::LeftButton);
  EXPECT_EQ(window.dialogs.errors.back(), "\"l\" is an invalid float\r\nThe scan's last value needs a number");
  EXPECT_TRUE(gui_testing::Find<QPushButton>(*scan, "RunScanButton")->isEnabled());
}

TEST(WindowRuns, TheScanDialogRunsTheValuesAndThePlotShowsTheStack) {
  Window<Duolex> window;
  window.TypeAndLeave("FINCt", "0.1");
  Action(window.form, "Scan1")->trigger();
  auto* dialog = gui_testing::Find<QDialog>(window.form, "ScanDialog");
  ASSERT_NE(dialog, nullptr);
  auto* key = gui_testing::Find<QComboBox>(*dialog, "ScanKey");
  key->setCurrentIndex(key->findText(QStringLiteral("RT"), Qt::MatchStartsWith));
  EXPECT_EQ(gui_testing::Find<QLineEdit>(*dialog, "ScanFrom")->text(), QStringLiteral("1000.0"));
  gui_testing::Find<QLineEdit>(*dialog, "ScanFrom")->setText(QStringLiteral("0"));
  gui_testing::Find<QLineEdit>(*dialog, "ScanTo")->setText(QStringLiteral("1"));
  gui_testing::Find<QSpinBox>(*dialog, "ScanCount")->setValue(3);
  auto* run = gui_testing::Find<QPushButton>(*dialog, "RunScanButton");
  QTest::mouseClick(run, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(run->isEnabled(), 60000);
  // RT = 0 fails and is reported; the other two make the stack.
  const QString status = gui_testing::Find<QLabel>(*dialog, "ScanStatus")->text();
  EXPECT_TRUE(status.contains(QStringLiteral("RT=0: Floating point division by zero"))) << status.toStdString();
  const app::PlotContent content = window.form.WindowPlot();
  EXPECT_TRUE(content.inputs.stacked);
  EXPECT_EQ(content.inputs.legend, "RT=0.5");
  ASSERT_EQ(content.inputs.traces.size(), 1u);
  EXPECT_EQ(content.inputs.traces[0].legend, "RT=1");
  // The next Calculate shows its own spectrum again.
  window.Click("Calculate");
  EXPECT_FALSE(window.form.WindowPlot().inputs.stacked);
}

// Runs a scan of `key` from `from` to `to` in `count` values through the
// scan dialog, to the stack in the plot.
template <class W>
void RunScan(W& window, const char* key, const char* from, const char* to, int count) {
  Action(window.form, "Scan1")->trigger();
  auto* dialog = gui_testing::Find<QDialog>(window.form, "ScanDialog");
  ASSERT_NE(dialog, nullptr);
  auto* keys = gui_testing::Find<QComboBox>(*dialog, "ScanKey");
  keys->setCurrentIndex(keys->findText(QString::fromLatin1(key), Qt::MatchStartsWith));
  gui_testing::Find<QLineEdit>(*dialog, "ScanFrom")->setText(QString::fromLatin1(from));
  gui_testing::Find<QLineEdit>(*dialog, "ScanTo")->setText(QString::fromLatin1(to));
  gui_testing::Find<QSpinBox>(*dialog, "ScanCount")->setValue(count);
  auto* run = gui_testing::Find<QPushButton>(*dialog, "RunScanButton");
  QTest::mouseClick(run, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(run->isEnabled(), 60000);
  dialog->close();
  ASSERT_TRUE(window.form.WindowPlot().inputs.stacked);
}

// Export Spectrum on a scan's stack writes the whole scan as cwnmr scan
// writes it; a scan through the sweep cannot be one CSV table and is
// refused as one with the reason, as JCAMP-DX blocks it is written.
TEST(WindowFiles, ExportSpectrumOfAStackWritesTheWholeScan) {
  Window<Duolex> window;
  Files files;
  window.TypeAndLeave("FINCt", "0.1");
  window.Click("Calculate");
  RunScan(window, "RT", "0.5", "1", 2);
  files.Answer(files.Path("scan.csv"));
  Action(window.form, "ExportSpectrum1")->trigger();
  const std::string csv = ReadFile(files.Path("scan.csv"));
  EXPECT_TRUE(csv.starts_with("frequency,RT=0.5,RT=1\n")) << csv.substr(0, 80);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), window.form.State().Table->PointCount + 2);
  files.Answer(files.Path("scan.jdx"));
  window.form2->Action("ExportSpectrum")->trigger();
  const std::string jdx = ReadFile(files.Path("scan.jdx"));
  EXPECT_NE(jdx.find("##BLOCKS=2\n"), std::string::npos);
  EXPECT_NE(jdx.find("##TITLE=Title for Plot (RT=1)\n"), std::string::npos);
  EXPECT_NE(jdx.find("##$RT=0.5\n"), std::string::npos);

  // The windows scan no sweep key, but a scan's runs with sweeps of their
  // own are refused as one table all the same.
  const std::vector<double> x1{0, 1, 2}, x2{0, 2, 4}, y{1, 2, 1};
  const std::vector<formats::ScanSpectrum> runs{{"0.1", x1, y, {}}, {"0.2", x2, y, {}}};
  const auto exportRuns = [&] {
    platform::RunHandler([&] { app::ExportScan(&window.form, QStringLiteral("duolex"), "FINC", runs, "Title for Plot"); });
  };
  files.Answer(files.Path("sweeps.csv"));
  exportRuns();
  EXPECT_EQ(window.dialogs.messages.back(),
            "The runs of the scan of FINC sweep different frequencies, which one CSV table cannot hold: export "
            "JCAMP-DX (.jdx), a block per run");
  EXPECT_FALSE(QFile::exists(files.Path("sweeps.csv")));
  files.Answer(files.Path("sweeps"), QStringLiteral("JCAMP-DX (*.jdx *.dx *.jcamp)"));
  exportRuns();
  EXPECT_NE(ReadFile(files.Path("sweeps")).find("##TITLE=Title for Plot (FINC=0.2)\n"), std::string::npos);
}

// With the plot window's "ppm axis" on, Export writes X in ppm as cwnmr's
// --axis ppm does (JCAMP-DX: XUNITS=PPM and the frequency, read back in Hz);
// off, or with SF unknown, in Hz. The stack of a scan likewise.
TEST(WindowFiles, ExportWritesTheAxisThePlotWindowShows) {
  Window<Duolex> window;
  Files files;
  window.TypeAndLeave("FINCt", "0.1");
  window.Parameters().Set("SF", 100);
  window.Click("Calculate");
  window.Click("PlotButton");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.form2));
  window.form2->PlotArea()->repaint();
  QAction* ppm = window.form2->Action("PpmAxis");
  ASSERT_TRUE(ppm->isEnabled());
  const auto& table = *window.form.State().Table;
  const auto points = static_cast<std::size_t>(table.PointCount + 1);
  const std::span<const double> hertz = std::span(table.Frequency).first(points);
  const std::span<const double> intensity = std::span(table.Intensity).first(points);
  std::vector<double> shifts(hertz.begin(), hertz.end());
  for (double& x : shifts) x /= 100;
  const auto exportAs = [&](const char* name) {
    files.Answer(files.Path(name));
    window.form2->Action("ExportSpectrum")->trigger();
    return ReadFile(files.Path(name));
  };

  EXPECT_EQ(exportAs("hz.csv"), formats::SpectrumCsv(hertz, intensity));
  const std::string inHertz = exportAs("hz.jdx");
  EXPECT_NE(inHertz.find("\n##XUNITS=HZ\n"), std::string::npos);
  EXPECT_NE(inHertz.find("\n##.OBSERVE FREQUENCY=100\n"), std::string::npos);

  ppm->trigger();
  EXPECT_EQ(exportAs("ppm.csv"), formats::SpectrumCsv(shifts, intensity));
  const std::string inPpm = exportAs("ppm.jdx");
  EXPECT_NE(inPpm.find("\n##XUNITS=PPM\n"), std::string::npos);
  EXPECT_NE(inPpm.find("\n##.OBSERVE FREQUENCY=100\n"), std::string::npos);
  const auto read = formats::ReadSpectrum(inPpm, "ppm.jdx");
  ASSERT_EQ(read.x.size(), points);
  EXPECT_NEAR(read.x.front(), hertz.front(), 1e-9);
  EXPECT_NEAR(read.x.back(), hertz.back(), 1e-9);

  RunScan(window, "RT", "0.5", "1", 2);
  const std::string scan = exportAs("scan.csv");
  EXPECT_TRUE(scan.starts_with("ppm,RT=0.5,RT=1\n")) << scan.substr(0, 80);
  EXPECT_NE(exportAs("scan.jdx").find("\n##XUNITS=PPM\n"), std::string::npos);

  // SF unset since: nothing to read ppm at, Hz it is.
  window.Parameters().Set("SF", 0);
  EXPECT_TRUE(exportAs("unset.csv").starts_with("frequency,RT=0.5,RT=1\n"));
}

// "Peaks…" of the plot window saves the peak list of the trace it shows:
// the last run's spectrum, or each run of a stack.
TEST(WindowFiles, PeaksSavesThePeakListOfTheShownTrace) {
  Window<Duolex> window;
  Files files;
  files.Answer(files.Path("none.csv"));
  window.form2->Action("PeakList")->trigger();
  EXPECT_EQ(window.dialogs.messages.back(), "Do CALCULATE first");
  files.files.answers.clear();

  window.TypeAndLeave("FINCt", "0.1");
  window.Click("Calculate");
  files.Answer(files.Path("peaks.csv"));
  window.form2->Action("PeakList")->trigger();
  const engine::RunResult& run = *window.form.State().LastRun;
  EXPECT_EQ(ReadFile(files.Path("peaks.csv")),
            analysis::PeakListCsv(analysis::FindPeaks(run.frequency, run.intensity), 0));
  EXPECT_EQ(files.files.captions.back(), "Peaks");

  RunScan(window, "RT", "0.5", "1", 2);
  files.Answer(files.Path("scan-peaks.csv"));
  window.form2->Action("PeakList")->trigger();
  const std::string table = ReadFile(files.Path("scan-peaks.csv"));
  EXPECT_TRUE(table.starts_with("RT,position_hz,position_ppm,height,fwhh_hz\n0.5,")) << table;
  EXPECT_NE(table.find("\n1,"), std::string::npos) << table;
}

}  // namespace
