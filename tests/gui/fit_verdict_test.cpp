// The fit dialog on a fit that does not explain the measured spectrum: the
// verdict of the report is also its status, and every fitted value of the
// table reads "not meaningful".
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "engine/run.h"
#include "formats/csv.h"
#include "tests/gui/gui_support.h"

namespace {

using gui_testing::Duolex;

TEST(FitDialogVerdict, AFitThatDoesNotExplainTheDataSaysSoInTheDialog) {
  gui_testing::Window<Duolex> window;
  gui_testing::Files files;
  // A noise-free exchanging pair without coupling; the model holds one of 1 Hz.
  engine::ParameterSet truth(programs::Duolex().model());
  // The noise-free data have no coupling, while the AJBt edit below puts 1 in the model and AJB is
  // left unfitted, so no values of RT and DELTA can match the spectrum.
  truth.Set("AJB", 0);
  truth.Set("DELTA", 6);
  truth.Set("RT", 0.06);
  std::vector<double> f;
  // This gives 601 points from -15 to 15 in steps of 0.05, the same grid as the FMINt, FMAXt and
  // FINCt values typed below.
  for (int k = 0; k <= 600; ++k) f.push_back(-15 + 0.05 * k);
  const std::vector<double> y = engine::Simulate(truth, f);
  std::ofstream(files.Path("pair.csv").toStdString()) << formats::SpectrumCsv(f, y);
  // Each edit is typed into and then left with Tab, so the form takes its value as it would on
  // leaving.
  for (const auto& [edit, text] : {std::pair{"AJBt", "1"}, {"FMINt", "-15"}, {"FMAXt", "15"}, {"FINCt", "0.05"},
                                   {"RTt", "0.06"}, {"DELTAt", "6"}}) {
    window.TypeAndLeave(edit, text);
  }
  // The answer is queued before the open action, whose file dialog takes it.
  files.Answer(files.Path("pair.csv"));
  window.Trigger("OpenMeasured1");
  window.Trigger("Fit1");
  auto* dialog = gui_testing::Find<QDialog>(window.form, "FitDialog");
  ASSERT_NE(dialog, nullptr);
  auto* table = gui_testing::Find<QTableWidget>(*dialog, "FitParameters");
  for (int row = 0; row < table->rowCount(); ++row) {
    const QString key = table->item(row, 0)->text();
    // Only these two rows are checked, which is why exactly two fitted rows are expected below.
    if (key == "RT" || key == "DELTA") table->item(row, 0)->setCheckState(Qt::Checked);
  }
  QTest::mouseClick(gui_testing::Find<QPushButton>(*dialog, "FitButton"), Qt::LeftButton);
  auto* apply = gui_testing::Find<QPushButton>(*dialog, "ApplyButton");
  // The apply button becomes enabled once the fit ends; the wait allows up to 60 seconds.
  QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 60000);
  ASSERT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();

  const QString report = gui_testing::Find<QPlainTextEdit>(*dialog, "FitReport")->toPlainText();
  // The section index -1 picks the last line of the trimmed report.
  const QString verdict = report.trimmed().section(QLatin1Char('\n'), -1);
  EXPECT_TRUE(verdict.startsWith(QStringLiteral("The fit does not explain the data: its residual"))) << report.toStdString();
  EXPECT_EQ(gui_testing::Find<QLabel>(*dialog, "FitStatus")->text(), verdict);
  int fitted = 0;
  for (int row = 0; row < table->rowCount(); ++row) {
    const QString text = table->item(row, 3)->text();
    // Unfitted rows leave column 3 empty and are not counted.
    if (text.isEmpty()) continue;
    ++fitted;
    EXPECT_TRUE(text.endsWith(QString::fromUtf8(" \xC2\xB1 not meaningful"))) << text.toStdString();
  }
  EXPECT_EQ(fitted, 2);
}

}  // namespace
