// The polylex window offscreen: N shows and hides the rows of the grids and
// keeps their values, a bad cell is reported once with the cell named and
// marked, Enter in a cell runs Calculate, parameter files in and out, the
// plot window's content and the printed listing.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <fstream>
#include <optional>

#include "app/polylex_window.h"
#include "models/polylex/parameters.h"
#include "formats/csv.h"
#include "engine/run.h"
#include "programs/program.h"
#include "tests/gui/gui_support.h"
#include "tests/gui/pdf_text.h"

namespace {

using gui_testing::Find;

// The polylex window shown and active, with its plot window.
struct Polylex : gui_testing::ShownWindow<app::PolylexWindow> {
  // The values in use, and those of the last run.
  const engine::ParameterSet& Values() { return form.State().Values; }
  const engine::ParameterSet& Run() { return form.State().LastRun->values; }
  platform::Edit* Cell(const char* name) { return Find<platform::Edit>(form, name); }
  QSpinBox* SpinCount() { return Find<QSpinBox>(form, "Nt"); }
};

TEST(PolylexWindow, ChangingNKeepsTheValuesOfTheSpinsAndPairs) {
  Polylex window;
  EXPECT_EQ(window.form.windowTitle(), QStringLiteral("Polylex NMR 4 Spin "));
  window.TypeAndLeave("V4t", "655.5");
  window.TypeAndLeave("J34t", "-6.25");
  auto* shifts = Find<QTableWidget>(window.form, "ShiftGrid");
  auto* couplings = Find<QTableWidget>(window.form, "CouplingGrid");
  window.SpinCount()->setValue(2);
  EXPECT_EQ(window.Values()["N"], 2);
  EXPECT_EQ(window.form.windowTitle(), QStringLiteral("Polylex NMR 2 Spin "));
  EXPECT_FALSE(shifts->isRowHidden(1));
  EXPECT_TRUE(shifts->isRowHidden(2));
  EXPECT_FALSE(couplings->isRowHidden(0));  // 1-2
  EXPECT_TRUE(couplings->isRowHidden(1));   // 1-3
  EXPECT_TRUE(couplings->isRowHidden(polylex::PairIndex(3, 4)));
  window.Click("Calculate");
  ASSERT_EQ(window.dialogs.messages.size(), 1u);
  EXPECT_NE(window.dialogs.messages[0].find("Solved 16 simultaneous equations"), std::string::npos);

  window.SpinCount()->setValue(4);
  EXPECT_FALSE(shifts->isRowHidden(3));
  EXPECT_EQ(window.Edit("V4t")->text(), QStringLiteral("655.5"));
  EXPECT_EQ(window.Edit("J34t")->text(), QStringLiteral("-6.25"));
  window.Click("Calculate");
  EXPECT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
  EXPECT_EQ(window.Run()["N"], 4);
  EXPECT_EQ(window.Run()["V4"], 655.5);
  EXPECT_EQ(window.Run()["J34"], -6.25);
}

// A group of equivalent spins is one row of each grid, named by the group;
// the other members take its values, and come back, holding them, when the
// group goes.
TEST(PolylexWindow, AGroupOfEquivalentSpinsIsOneRow) {
  Polylex window;
  window.SpinCount()->setValue(5);
  window.TypeAndLeave("EQt", "123,45");
  window.TypeAndLeave("V1t", "620");
  window.TypeAndLeave("V4t", "640");
  window.TypeAndLeave("J14t", "7");
  auto* shifts = Find<QTableWidget>(window.form, "ShiftGrid");
  auto* couplings = Find<QTableWidget>(window.form, "CouplingGrid");
  const auto shown = [](QTableWidget* grid) {
    QStringList names;
    for (int row = 0; row < grid->rowCount(); ++row) {
      if (!grid->isRowHidden(row)) names << grid->verticalHeaderItem(row)->text();
    }
    return names.join(' ').toStdString();
  };
  EXPECT_EQ(shown(shifts), "123 45");
  EXPECT_EQ(shown(couplings), "123 123-45 45");
  EXPECT_EQ(shown(Find<QTableWidget>(window.form, "PairRelaxationGrid")), "123 123-45 45");
  EXPECT_EQ(window.Edit("V3t")->text(), QStringLiteral("620"));
  EXPECT_EQ(window.Edit("J25t")->text(), QStringLiteral("7"));
  window.Click("Calculate");
  ASSERT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
  EXPECT_NE(window.dialogs.messages.back().find("Solved 200 simultaneous equations"), std::string::npos);
  EXPECT_EQ(window.Run()["V2"], 620);
  EXPECT_EQ(window.Run()["J35"], 7);
  // After the first run a typed value goes to the members at once.
  window.TypeAndLeave("V1t", "621.5");
  EXPECT_EQ(window.Values()["V3"], 621.5);

  window.TypeAndLeave("EQt", "");
  EXPECT_EQ(shown(shifts), "1 2 3 4 5");
  EXPECT_EQ(window.Edit("V2t")->text(), QStringLiteral("621.5"));
  window.Click("Calculate");
  EXPECT_TRUE(window.dialogs.errors.empty());
  EXPECT_NE(window.dialogs.messages.back().find("Solved 1024 simultaneous equations"), std::string::npos);
}

// Tab goes row by row on every sheet as in the family's windows: through a
// grid's cells row by row where the grid stands, past the rows of spins and
// pairs that N does not have.
TEST(PolylexWindow, TabGoesRowByRowThroughTheGrids) {
  Polylex window;
  window.SpinCount()->setValue(3);
  using Strings = std::vector<std::string>;
  EXPECT_EQ(gui_testing::TabWalk(window.form, 0),
            (Strings{"FNORMt", "Nt", "EQt", "V1t", "V2t", "V3t", "J12t", "J13t", "J23t", "FMINt", "FMAXt", "FINCt",
                     "PrintButton", "Calculate", "PlotButton"}));
  EXPECT_EQ(gui_testing::TabWalk(window.form, 1), (Strings{"RFFt", "DVt", "ObserveChoice"}));
  EXPECT_EQ(gui_testing::TabWalk(window.form, 2),
            (Strings{"F1t", "Q1t", "DN1t", "F2t", "Q2t", "DN2t", "F3t", "Q3t", "DN3t", "C12t", "DP12t", "C13t",
                     "DP13t", "C23t", "DP23t"}));
  EXPECT_EQ(gui_testing::TabWalk(window.form, 3),
            (Strings{"PltTitle", "FONTTITLEt", "PENSIZEt", "PltXlabel", "FONTAXISt", "FONTSCALEt", "PltYlabel",
                     "NormaliseCheckBox", "Yoffsett", "PrintParamsCheckBox", "Xoffsett"}));
  EXPECT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
}

TEST(PolylexWindow, ABadCellIsReportedOnceWithItsNameAndMarked) {
  Polylex window;
  // Before the first Calculate the run reads the cell itself.
  window.TypeAndLeave("V3t", "63O");
  ASSERT_EQ(window.dialogs.errors.size(), 1u);
  EXPECT_EQ(window.dialogs.errors[0], "\"63O\" is an invalid float\r\nCalculate needs a number in Shift V3 Hz");
  EXPECT_TRUE(window.Cell("V3t")->IsMarkedRejected());
  window.EnterAndLeave("V3t");
  EXPECT_EQ(window.dialogs.errors.size(), 1u);
  // Calculate reads it: the same cell is named, nothing is computed.
  window.Click("Calculate");
  ASSERT_EQ(window.dialogs.errors.size(), 2u);
  EXPECT_TRUE(window.dialogs.messages.empty());
  EXPECT_TRUE(window.form.State().ReadEveryEdit);

  window.TypeAndLeave("V3t", "630");
  EXPECT_FALSE(window.Cell("V3t")->IsMarkedRejected());
  window.Click("Calculate");
  ASSERT_EQ(window.dialogs.messages.size(), 1u);
  // Afterwards the value in use stays and the message says which it is.
  window.TypeAndLeave("DP24t", "0.0l");
  ASSERT_EQ(window.dialogs.errors.size(), 3u);
  EXPECT_EQ(window.dialogs.errors[2], "\"0.0l\" is an invalid float\r\nDipolar Field DP24 keeps 0.01");
  EXPECT_TRUE(window.Cell("DP24t")->IsMarkedRejected());
  window.EnterAndLeave("DP24t");
  EXPECT_EQ(window.dialogs.errors.size(), 3u);
  // Enter reports it every time, and Calculate does not run.
  window.Enter("DP24t");
  QTest::keyClick(window.Edit("DP24t"), Qt::Key_Return);
  EXPECT_EQ(window.dialogs.errors.size(), 4u);
  EXPECT_EQ(window.dialogs.messages.size(), 1u);
  EXPECT_EQ(window.Values()["DP24"], 0.01);
}

// A cell that held a rejected text comes back as it was: in the window's
// font, its whole number readable, and its picture that of a cell that never
// held one. An emptied cell is a rejected text like any other.
TEST(PolylexWindow, ACellThatHeldAnErrorComesBackInItsOwnFont) {
  Polylex window;
  window.Click("Calculate");
  window.TypeAndLeave("V3t", "630.990625");
  platform::Edit* cell = window.Cell("V3t");
  const QFont font = cell->font();
  const QImage clean = cell->grab().toImage();

  window.TypeAndLeave("V3t", "");
  EXPECT_EQ(window.dialogs.errors, std::vector<std::string>{"\"\" is an invalid float\r\nShift V3 Hz keeps 630.990625"});
  EXPECT_TRUE(cell->IsMarkedRejected());
  EXPECT_EQ(window.Values()["V3"], 630.990625);

  window.TypeAndLeave("V3t", "630.990625");
  EXPECT_FALSE(cell->IsMarkedRejected());
  EXPECT_EQ(cell->font(), font);
  EXPECT_EQ(cell->font().pointSizeF(), window.form.font().pointSizeF());
  EXPECT_EQ(cell->grab().toImage(), clean);
}

TEST(PolylexWindow, EnterInACellRunsCalculate) {
  Polylex window;
  window.Type("J12t", "6.5");
  QTest::keyClick(window.Edit("J12t"), Qt::Key_Return);
  ASSERT_EQ(window.dialogs.messages.size(), 1u) << (window.dialogs.errors.empty() ? "" : window.dialogs.errors[0]);
  EXPECT_TRUE(window.dialogs.messages[0].starts_with(
      "Calculation Finished\r\nSolved 256 simultaneous equations at each of 801 points\r\n"))
      << window.dialogs.messages[0];
  EXPECT_EQ(window.Run()["J12"], 6.5);
  // The Run menu's Calculate takes the text of the cell being typed in first.
  window.Type("J12t", "6.75");
  window.Trigger("Calculate1");
  EXPECT_EQ(window.Run()["J12"], 6.75);
}

TEST(PolylexWindow, ParameterFilesInAndOut) {
  Polylex window;
  gui_testing::Files files;
  const QString saved = files.Path("four.txt");
  // The fifth spin's cell keeps its text when N goes down, and so does the file.
  window.SpinCount()->setValue(5);
  window.TypeAndLeave("V5t", "700");
  window.SpinCount()->setValue(4);
  window.TypeAndLeave("C13t", "0.25");
  Find<QComboBox>(window.form, "ObserveChoice")->setCurrentIndex(3);
  files.Answer(saved);
  window.Trigger("SaveParameters1");
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string content = file.readAll().toStdString();
  EXPECT_TRUE(content.starts_with("# polylex parameters, version 2\nN = 4\nEQ = \nFNORM = 1.0\n")) << content;
  for (const char* line : {"\nC13 = 0.25\n", "\nV5 = 700\n", "\nOBSERVE = SPIN3\n", "\nTITLE = Title for Plot\n"}) {
    EXPECT_NE(content.find(line), std::string::npos) << line;
  }

  Polylex other;
  other.Click("Calculate");
  const QString three = files.Path("three.txt");
  std::ofstream(three.toStdString()) << "# polylex parameters\nN = 3\nV2 = 611\nJ45 = 9\nOBSERVE = P11,P22\n";
  files.Answer(three);
  other.Trigger("OpenParameters1");
  EXPECT_TRUE(other.dialogs.errors.empty()) << other.dialogs.errors.front();
  EXPECT_EQ(other.SpinCount()->value(), 3);
  EXPECT_EQ(other.Edit("V2t")->text(), QStringLiteral("611"));
  EXPECT_EQ(other.Edit("J45t")->text(), QStringLiteral("9"));
  EXPECT_EQ(Find<QComboBox>(other.form, "ObserveChoice")->currentIndex(), 9);  // the elements listed
  EXPECT_TRUE(other.form.State().ReadEveryEdit);
  other.Click("Calculate");
  EXPECT_EQ(other.Run()["N"], 3);
  EXPECT_EQ(other.Run()["V2"], 611);
  EXPECT_EQ(engine::ObservationText(other.Run().observation), "P11,P22");

  // A file with a fault is refused whole, naming the file.
  const QString bad = files.Path("bad.txt");
  std::ofstream(bad.toStdString()) << "# polylex parameters\nV1 = 600\nN = 9\n";
  files.Answer(bad);
  other.Trigger("OpenParameters1");
  ASSERT_EQ(other.dialogs.errors.size(), 1u);
  EXPECT_EQ(other.dialogs.errors[0], "bad.txt: N must be 2, 3, 4, 5, 6, 7 or 8: \"9\"");
  EXPECT_EQ(other.SpinCount()->value(), 3);
  EXPECT_EQ(other.Edit("V1t")->text(), QStringLiteral("610.0"));
}

TEST(PolylexWindow, PlotWindowAndPrintedListing) {
  Polylex window;
  window.Click("PlotButton");
  ASSERT_EQ(window.dialogs.messages.size(), 1u);
  EXPECT_EQ(window.dialogs.messages[0], "Do CALCULATE first");
  window.Click("Calculate");
  const app::PlotContent content = window.form.WindowPlot();
  ASSERT_EQ(content.table, window.form.State().Table.get());
  EXPECT_EQ(content.table->PointCount, 801);
  EXPECT_EQ(content.table->Frequency[0], 595);
  EXPECT_EQ(content.settings.Title, "Title for Plot");
  EXPECT_FALSE(content.inputs.AllPopulationsObserved);
  window.Click("PlotButton");
  EXPECT_TRUE(window.form2->isVisible());

  Find<QAbstractButton>(window.form, "PrintParamsCheckBox")->setChecked(true);
  window.Click("PrintButton");
  ASSERT_EQ(window.printing.pages.size(), 1u);
  std::string words;
  for (const auto& word : gui_testing::ReadPdfWords(window.printing.pages[0])) words += word.text + " ";
  for (const char* text : {"Frequency V1 =610 Hz", "Scalar coupling J34 =7 Hz", "Number of Spins =4",
                           "Dipolar modulation Field DP34=0.01"}) {
    EXPECT_NE(words.find(text), std::string::npos) << text << "\n" << words;
  }
  EXPECT_EQ(words.find("V5"), std::string::npos);
}

// A sweep without a step is a fault like the family's, with the same likely
// cause; a refused sweep says why and keeps the spectrum.
TEST(PolylexWindow, FaultsAndRefusalsAsInTheFamily) {
  Polylex window;
  window.Click("Calculate");
  ASSERT_EQ(window.dialogs.messages.size(), 1u);
  window.TypeAndLeave("FINCt", "0");
  window.Click("Calculate");
  EXPECT_EQ(window.dialogs.errors,
            std::vector<std::string>{"Floating point division by zero\nLikely cause: Frequency Increment Hz = 0"});
  window.TypeAndLeave("FINCt", "-0.1");
  window.Click("Calculate");
  ASSERT_EQ(window.dialogs.messages.size(), 2u);
  EXPECT_EQ(window.dialogs.messages[1],
            "No data points: Frequency Increment is negative while Frequency Max. is above Frequency Min.");
  EXPECT_EQ(window.form.State().Table->PointCount, 801);
  EXPECT_EQ(window.Run()["FINC"], 0.1);
}

// The fit and scan dialogs of the family on the N-spin system: an AB
// spectrum fitted from the cells and applied, a scan over N to a stack.
TEST(PolylexWindow, FitAndScanDialogs) {
  Polylex window;
  gui_testing::Files files;
  engine::ParameterSet truth(programs::Polylex().model());
  for (const auto& [key, value] :
       {std::pair{"N", 2.0}, {"V1", 611.3}, {"V2", 617.9}, {"J12", 6.1}, {"FMIN", 600.0}, {"FMAX", 630.0}, {"FINC", 0.05}}) {
    truth.Set(key, value);
  }
  const std::vector<double> x = truth.GetModel().SweepFrequencies(truth, engine::CountPoints(truth));
  const QString measured = files.Path("ab.csv");
  std::ofstream(measured.toStdString()) << formats::SpectrumCsv(x, engine::Simulate(truth, x));
  window.SpinCount()->setValue(2);
  for (const auto& [cell, text] : {std::pair{"V1t", "611.6"}, {"V2t", "617.7"}, {"J12t", "5.8"}, {"FMINt", "600"},
                                   {"FMAXt", "630"}, {"FINCt", "0.05"}}) {
    window.TypeAndLeave(cell, text);
  }
  files.Answer(measured);
  window.Trigger("OpenMeasured1");
  window.Trigger("Fit1");
  auto* fit = Find<QDialog>(window.form, "FitDialog");
  ASSERT_NE(fit, nullptr);
  auto* table = Find<QTableWidget>(*fit, "FitParameters");
  int listed = 0;
  for (int row = 0; row < table->rowCount(); ++row) {
    const QString key = table->item(row, 0)->text();
    ++listed;
    if (key == "V1" || key == "V2" || key == "J12") table->item(row, 0)->setCheckState(Qt::Checked);
  }
  // The spins' and the pair's keys of N = 2, RFF, DV and GB; of the
  // exchange XRATE, PB, KAB and site B's shifts and coupling.
  EXPECT_EQ(listed, 2 * 4 + 3 + 3 + 3 + 3);
  QTest::mouseClick(Find<QPushButton>(*fit, "FitButton"), Qt::LeftButton);
  auto* apply = Find<QPushButton>(*fit, "ApplyButton");
  QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 60000);
  ASSERT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
  QTest::mouseClick(apply, Qt::LeftButton);
  EXPECT_NEAR(window.Edit("V1t")->text().toDouble(), 611.3, 1e-6);
  EXPECT_NEAR(window.Edit("J12t")->text().toDouble(), 6.1, 1e-6);
  EXPECT_NEAR(window.Run()["V2"], 617.9, 1e-6);
  EXPECT_EQ(window.form.WindowPlot().inputs.traces.size(), 3u);  // the measured spectrum, the fit, the residual

  window.Trigger("Scan1");
  auto* scan = Find<QDialog>(window.form, "ScanDialog");
  ASSERT_NE(scan, nullptr);
  auto* key = Find<QComboBox>(*scan, "ScanKey");
  // Groups of spins and permutations are no numbers to run through.
  for (const char* text : {"EQ ", "XPERM ", "MAP "}) {
    EXPECT_EQ(key->findText(QString::fromLatin1(text), Qt::MatchStartsWith), -1) << text;
  }
  EXPECT_NE(key->findText(QStringLiteral("XRATE "), Qt::MatchStartsWith), -1);
  key->setCurrentIndex(key->findText(QStringLiteral("N"), Qt::MatchStartsWith));
  Find<QLineEdit>(*scan, "ScanFrom")->setText(QStringLiteral("2"));
  Find<QLineEdit>(*scan, "ScanTo")->setText(QStringLiteral("4"));
  Find<QSpinBox>(*scan, "ScanCount")->setValue(3);
  auto* run = Find<QPushButton>(*scan, "RunScanButton");
  QTest::mouseClick(run, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(run->isEnabled(), 60000);
  const app::PlotContent content = window.form.WindowPlot();
  EXPECT_TRUE(content.inputs.stacked);
  EXPECT_EQ(content.inputs.legend, "N=2");
  ASSERT_EQ(content.inputs.traces.size(), 2u);
  EXPECT_EQ(content.inputs.traces[1].legend, "N=4");
}

}  // namespace

namespace {

// The texts that Tab visits or a test types into are those of the
// "Exchange" tab: which of its controls are in use with the sites and spins.
struct ExchangeTab {
  Polylex& window;
  QTableWidget* Grid(const char* name) { return Find<QTableWidget>(window.form, name); }
  QSpinBox* Sites() { return Find<QSpinBox>(window.form, "SITESt"); }
  std::vector<std::string> ShownRows(const char* grid) {
    std::vector<std::string> rows;
    for (int row = 0; row < Grid(grid)->rowCount(); ++row) {
      if (!Grid(grid)->isRowHidden(row)) rows.push_back(Grid(grid)->verticalHeaderItem(row)->text().toStdString());
    }
    return rows;
  }
};

// The last tab holds the exchange: the permutation and its rate always;
// site B's population, rate and spin map in use, and its grids shown, with
// two sites; the grids' rows those of N, as in the other grids, each cell
// empty and showing site A's text in grey until it is given its own.
TEST(PolylexExchange, TheTabFollowsTheSitesAndN) {
  Polylex window;
  ExchangeTab tab{window};
  auto* pages = Find<QTabWidget>(window.form, "PageControl1");
  ASSERT_EQ(pages->count(), 5);
  EXPECT_EQ(pages->tabText(4), QStringLiteral("Exchange"));
  EXPECT_EQ(pages->widget(4)->objectName(), QStringLiteral("TabSheetExchange"));
  pages->setCurrentIndex(4);
  EXPECT_EQ(tab.Sites()->value(), 1);
  for (const char* grid : {"ShiftGridB", "CouplingGridB"}) EXPECT_FALSE(tab.Grid(grid)->isVisible()) << grid;
  for (const char* edit : {"PBt", "KABt", "MAPt"}) EXPECT_FALSE(window.Edit(edit)->isEnabled()) << edit;
  for (const char* edit : {"XPERMt", "XRATEt"}) EXPECT_TRUE(window.Edit(edit)->isEnabled()) << edit;

  tab.Sites()->setValue(2);
  EXPECT_EQ(window.Values()["SITES"], 2);
  for (const char* grid : {"ShiftGridB", "CouplingGridB"}) EXPECT_TRUE(tab.Grid(grid)->isVisible()) << grid;
  for (const char* edit : {"PBt", "KABt", "MAPt"}) EXPECT_TRUE(window.Edit(edit)->isEnabled()) << edit;
  using Rows = std::vector<std::string>;
  EXPECT_EQ(tab.ShownRows("ShiftGridB"), (Rows{"1", "2", "3", "4"}));
  window.SpinCount()->setValue(3);
  EXPECT_EQ(tab.ShownRows("ShiftGridB"), (Rows{"1", "2", "3"}));
  EXPECT_EQ(tab.ShownRows("CouplingGridB"), (Rows{"1-2", "1-3", "2-3"}));
  window.SpinCount()->setValue(5);
  EXPECT_EQ(tab.ShownRows("ShiftGridB").size(), 5u);
  EXPECT_EQ(tab.ShownRows("CouplingGridB").size(), 10u);

  EXPECT_EQ(window.Edit("V2Bt")->text(), QString());
  EXPECT_EQ(window.Edit("V2Bt")->placeholderText(), QStringLiteral("620.0"));
  window.TypeAndLeave("V2t", "622.5");
  EXPECT_EQ(window.Edit("V2Bt")->placeholderText(), QStringLiteral("622.5"));
  EXPECT_EQ(window.Edit("J13Bt")->placeholderText(), window.Edit("J13t")->text());

  // Tab walks the tab row by row, through site B's grids where they stand.
  window.SpinCount()->setValue(2);
  EXPECT_EQ(gui_testing::TabWalk(window.form, 4),
            (Rows{"XPERMt", "XRATEt", "SITESt", "PBt", "KABt", "MAPt", "V1Bt", "V2Bt", "J12Bt"}));

  // duolex and trilex have no exchange tab.
  gui_testing::Window<gui_testing::Duolex> duolex;
  EXPECT_EQ(duolex.form.findChild<QWidget*>(QStringLiteral("TabSheetExchange")), nullptr);
}

// Values typed into the tab reach the run and the parameter file, and come
// back from it; a site B cell emptied takes site A's value again; a text
// that is no permutation of the spins is refused, named, the one in use kept.
TEST(PolylexExchange, TypedValuesReachTheRunAndTheParameterFile) {
  Polylex window;
  ExchangeTab tab{window};
  window.SpinCount()->setValue(2);
  tab.Sites()->setValue(2);
  for (const auto& [edit, text] : {std::pair{"XPERMt", "21"}, {"XRATEt", "30"}, {"PBt", "0.3"}, {"KABt", "12"},
                                   {"MAPt", "21"}, {"V1Bt", "640"}, {"J12Bt", "-3.5"}, {"FMINt", "590"},
                                   {"FMAXt", "650"}, {"FINCt", "0.5"}}) {
    window.TypeAndLeave(edit, text);
  }
  window.Click("Calculate");
  ASSERT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
  const engine::Model& model = programs::Polylex().model();
  EXPECT_EQ(window.Run()["SITES"], 2);
  EXPECT_EQ(window.Run()["XPERM"], engine::ValueOfText(*model.Find("XPERM"), "21"));
  EXPECT_EQ(window.Run()["MAP"], engine::ValueOfText(*model.Find("MAP"), "21"));
  EXPECT_EQ(window.Run()["XRATE"], 30);
  EXPECT_EQ(window.Run()["PB"], 0.3);
  EXPECT_EQ(window.Run()["KAB"], 12);
  EXPECT_EQ(window.Run()["V1B"], 640);
  EXPECT_EQ(window.Run()["J12B"], -3.5);
  EXPECT_EQ(window.Run()["V2B"], engine::kNoOwnValue);  // site A's V2 in use
  EXPECT_EQ(engine::ValueInUse(window.Run(), *model.Find("V2B")), window.Run()["V2"]);

  // After the first run: an emptied site B cell follows site A at once; a
  // bad permutation is refused with its field named and the one in use kept.
  window.TypeAndLeave("V1Bt", "");
  EXPECT_EQ(window.Values()["V1B"], engine::kNoOwnValue);
  window.TypeAndLeave("V1Bt", "abc");
  ASSERT_EQ(window.dialogs.errors.size(), 1u);
  EXPECT_EQ(window.dialogs.errors[0], "\"abc\" is an invalid float\r\nSite B Shift V1B Hz keeps V1's");
  EXPECT_EQ(window.Values()["V1B"], engine::kNoOwnValue);
  window.TypeAndLeave("V1Bt", "");
  window.dialogs.errors.clear();
  window.TypeAndLeave("XPERMt", "13");
  ASSERT_EQ(window.dialogs.errors.size(), 1u);
  const std::string& refusal = window.dialogs.errors[0];
  EXPECT_NE(refusal.find("\"13\""), std::string::npos) << refusal;
  EXPECT_TRUE(refusal.ends_with("\r\nExchange Permutation keeps 21")) << refusal;
  EXPECT_EQ(window.Values()["XPERM"], engine::ValueOfText(*model.Find("XPERM"), "21"));
  window.TypeAndLeave("XPERMt", "21");

  gui_testing::Files files;
  files.Answer(files.Path("exchange.txt"));
  window.Trigger("SaveParameters1");
  QFile file(files.Path("exchange.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string content = file.readAll().toStdString();
  for (const char* line : {"\nXPERM = 21\n", "\nXRATE = 30\n", "\nSITES = 2\n", "\nPB = 0.3\n", "\nKAB = 12\n",
                           "\nMAP = 21\n", "\nV1B = \n", "\nJ12B = -3.5\n", "\nV2B = \n"}) {
    EXPECT_NE(content.find(line), std::string::npos) << line << content;
  }

  Polylex other;
  files.Answer(files.Path("exchange.txt"));
  other.Trigger("OpenParameters1");
  ASSERT_TRUE(other.dialogs.errors.empty()) << other.dialogs.errors.front();
  EXPECT_EQ(ExchangeTab{other}.Sites()->value(), 2);
  EXPECT_EQ(other.Edit("XPERMt")->text(), QStringLiteral("21"));
  EXPECT_EQ(other.Edit("J12Bt")->text(), QStringLiteral("-3.5"));
  EXPECT_FALSE(ExchangeTab{other}.Grid("ShiftGridB")->isHidden());
  other.Click("Calculate");
  ASSERT_TRUE(other.dialogs.errors.empty()) << other.dialogs.errors.front();
  EXPECT_EQ(other.Run()["KAB"], 12);
  EXPECT_EQ(other.Run()["V1B"], engine::kNoOwnValue);
  EXPECT_EQ(other.form.State().Table->PointCount, window.form.State().Table->PointCount);
}

}  // namespace
