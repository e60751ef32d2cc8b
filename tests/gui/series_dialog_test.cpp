// The series dialog offscreen: its list of spectra and temperatures read
// from and written to a series file, a bad temperature refused with the
// spectrum named, a two-spin series fitted off the window's thread to its
// activation parameters with the Eyring plot, and the rates each program
// offers (trilex, which has no exchange, saying so).
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "app/polylex_window.h"
#include "app/series_dialog.h"
#include "engine/run.h"
#include "fitting/series_fit.h"
#include "formats/series_file.h"
#include "tests/gui/gui_support.h"

namespace {

using gui_testing::Duolex;
using gui_testing::Files;
using gui_testing::Find;
using gui_testing::Window;

void WriteFile(const QString& path, const std::string& content) { std::ofstream(path.toStdString()) << content; }

// The truth of the series: an exchange with DH = 60 kJ/mol and DS = -15
// J/(mol K) between two uncoupled lines 9 Hz apart.
constexpr double kEnthalpy = 60, kEntropy = -15;

// The two-spin spectrum at `kelvin` (RT, the mean life, is 1/k(T)), with
// 1 % noise, as a CSV file.
void WriteSpectrumAt(const QString& path, double kelvin, unsigned seed) {
  engine::ParameterSet values(programs::Duolex().model());
  values.Set("AJB", 0);
  values.Set("DELTA", 9);
  values.Set("RT", 1 / fitting::EyringRate(kEnthalpy, kEntropy, kelvin));
  std::vector<double> f;
  for (int k = 0; k <= 300; ++k) f.push_back(-15 + 0.1 * k);
  std::vector<double> y = engine::Simulate(values, f);
  double top = 0;
  for (double v : y) top = std::max(top, std::fabs(v));
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0, 0.01 * top);
  std::ostringstream text;
  for (std::size_t k = 0; k < f.size(); ++k) text << f[k] << "," << y[k] + noise(random) << "\n";
  WriteFile(path, text.str());
}

struct SeriesWindow : Window<Duolex> {
  Files files;
  app::SeriesDialog* Open() {
    Trigger("Series1");
    auto* dialog = Find<app::SeriesDialog>(form, "SeriesDialog");
    EXPECT_TRUE(dialog != nullptr && dialog->isVisible());
    return dialog;
  }
  // The list as the dialog shows it: "file K" per row.
  static std::vector<std::string> Listed(app::SeriesDialog& dialog) {
    auto* table = Find<QTableWidget>(dialog, "SeriesSpectra");
    std::vector<std::string> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
      rows.push_back((table->item(row, 0)->text() + " " + table->item(row, 1)->text()).toStdString());
    }
    return rows;
  }
};

// Opened, the list shows each spectrum of the file with its temperature;
// saved, the file reads back to the same spectra, named against the series
// file's folder. A typed temperature that is no positive number is refused
// with the spectrum named, and the one in use stays; a spectrum without its
// temperature stops the fit and the save, named.
TEST(SeriesDialog, ItsListReadsAndWritesASeriesFileAndRefusesABadTemperature) {
  SeriesWindow window;
  WriteFile(window.files.Path("series.txt"), "# amide rotation\nslow.csv 290\n\nfast spectrum.csv   310.5\n");
  app::SeriesDialog* dialog = window.Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Find<QComboBox>(*dialog, "SeriesRateKey")->currentData().toString(), QStringLiteral("RT"));
  window.files.Answer(window.files.Path("series.txt"));
  QTest::mouseClick(Find<QPushButton>(*dialog, "SeriesOpenButton"), Qt::LeftButton);
  ASSERT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
  EXPECT_EQ(SeriesWindow::Listed(*dialog), (std::vector<std::string>{"slow.csv 290", "fast spectrum.csv 310.5"}));

  auto* table = Find<QTableWidget>(*dialog, "SeriesSpectra");
  const struct {
    const char* typed;
    const char* error;
  } refused[] = {
      {"abc", "\"abc\" is an invalid float\r\nTemperature K of slow.csv keeps 290"},
      {"-5", "\"-5\" is no temperature: it must be a positive number of kelvin\r\nTemperature K of slow.csv keeps 290"},
      {"0", "\"0\" is no temperature: it must be a positive number of kelvin\r\nTemperature K of slow.csv keeps 290"},
  };
  for (const auto& bad : refused) {
    window.dialogs.errors.clear();
    table->item(0, 1)->setText(QString::fromLatin1(bad.typed));
    ASSERT_EQ(window.dialogs.errors.size(), 1u) << bad.typed;
    EXPECT_EQ(window.dialogs.errors[0], bad.error);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("290"));
  }
  window.dialogs.errors.clear();
  table->item(0, 1)->setText(QStringLiteral("295.25"));
  EXPECT_TRUE(window.dialogs.errors.empty());

  // Saved elsewhere and read back: the same files and temperatures; the
  // spectra in the series file's folder are named relative to it.
  window.files.Answer(window.files.Path("again.txt"));
  QTest::mouseClick(Find<QPushButton>(*dialog, "SeriesSaveButton"), Qt::LeftButton);
  ASSERT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
  const auto entries = formats::ReadSeriesFile(window.files.Path("again.txt").toStdString());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].file, "slow.csv");
  EXPECT_EQ(entries[0].kelvin, 295.25);
  EXPECT_EQ(entries[1].file, "fast spectrum.csv");
  EXPECT_EQ(entries[1].kelvin, 310.5);

  // A spectrum added is listed without a temperature until one is typed:
  // the save refuses the list, naming it, before it asks for a file.
  WriteSpectrumAt(window.files.Path("third.csv"), 300, 1);
  window.files.Answer(window.files.Path("third.csv"));
  QTest::mouseClick(Find<QPushButton>(*dialog, "SeriesAddButton"), Qt::LeftButton);
  EXPECT_EQ(SeriesWindow::Listed(*dialog).back(), "third.csv ");
  const std::size_t asked = window.files.files.captions.size();
  QTest::mouseClick(Find<QPushButton>(*dialog, "SeriesSaveButton"), Qt::LeftButton);
  ASSERT_EQ(window.dialogs.errors.size(), 1u);
  EXPECT_EQ(window.dialogs.errors[0], "Type the temperature of third.csv in kelvin");
  EXPECT_EQ(window.files.files.captions.size(), asked);

  // Removed again, the list is the file's.
  table->selectRow(2);
  QTest::mouseClick(Find<QPushButton>(*dialog, "SeriesRemoveButton"), Qt::LeftButton);
  EXPECT_EQ(SeriesWindow::Listed(*dialog), (std::vector<std::string>{"slow.csv 295.25", "fast spectrum.csv 310.5"}));

  // A series file with a fault replaces nothing.
  WriteFile(window.files.Path("bad.txt"), "a.csv 300\nb.csv warm\n");
  window.files.Answer(window.files.Path("bad.txt"));
  window.dialogs.errors.clear();
  QTest::mouseClick(Find<QPushButton>(*dialog, "SeriesOpenButton"), Qt::LeftButton);
  ASSERT_EQ(window.dialogs.errors.size(), 1u);
  EXPECT_NE(window.dialogs.errors[0].find("bad.txt, line 2"), std::string::npos) << window.dialogs.errors[0];
  EXPECT_EQ(SeriesWindow::Listed(*dialog).size(), 2u);
}

// Three temperatures from slow exchange through coalescence to fast: the
// fit runs off the window's thread with a moving bar (and Cancel stops it),
// recovers DH and DS,
// reports them as cwnmr does and draws the separate fits' rates on the
// global line.
TEST(SeriesDialog, FitsATwoSpinSeriesToItsActivationParameters) {
  SeriesWindow window;
  for (const auto& [edit, text] : {std::pair{"AJBt", "0"}, {"DELTAt", "9"}}) window.TypeAndLeave(edit, text);
  std::string series;
  unsigned seed = 7;
  for (const double kelvin : {290.0, 300.0, 310.0}) {
    const std::string name = "t" + std::to_string(static_cast<int>(kelvin)) + ".csv";
    WriteSpectrumAt(window.files.Path(name.c_str()), kelvin, seed++);
    series += name + " " + std::to_string(kelvin) + "\n";
  }
  WriteFile(window.files.Path("series.txt"), series);
  app::SeriesDialog* dialog = window.Open();
  ASSERT_NE(dialog, nullptr);
  window.files.Answer(window.files.Path("series.txt"));
  QTest::mouseClick(Find<QPushButton>(*dialog, "SeriesOpenButton"), Qt::LeftButton);
  // The rate key is no key to vary: DH and DS give it.
  auto* vary = Find<QTableWidget>(*dialog, "SeriesVary");
  for (int row = 0; row < vary->rowCount(); ++row) EXPECT_NE(vary->item(row, 0)->text(), QStringLiteral("RT"));
  Find<QLineEdit>(*dialog, "SeriesDH")->setText(QStringLiteral("45"));

  // Cancel stops a fit under way quietly: no error box, no result.
  QTest::mouseClick(Find<QPushButton>(*dialog, "SeriesFitButton"), Qt::LeftButton);
  QTest::mouseClick(Find<QPushButton>(*dialog, "CancelSeriesButton"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!dialog->Running(), 60000);
  EXPECT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
  EXPECT_FALSE(dialog->Result().has_value());
  EXPECT_EQ(Find<QLabel>(*dialog, "SeriesStatus")->text(), QStringLiteral("Fit cancelled"));

  std::vector<int> shown;
  QObject::connect(Find<QProgressBar>(*dialog, "SeriesProgress"), &QProgressBar::valueChanged,
                   [&](int value) { shown.push_back(value); });
  QTest::mouseClick(Find<QPushButton>(*dialog, "SeriesFitButton"), Qt::LeftButton);
  ASSERT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
  EXPECT_TRUE(Find<QPushButton>(*dialog, "CancelSeriesButton")->isEnabled());  // running, the window free
  QTRY_VERIFY_WITH_TIMEOUT(dialog->Result().has_value() || !window.dialogs.errors.empty(), 60000);
  ASSERT_TRUE(window.dialogs.errors.empty()) << window.dialogs.errors.front();
  EXPECT_GE(std::set<int>(shown.begin(), shown.end()).size(), 3u);

  const fitting::SeriesResult& result = *dialog->Result();
  const fitting::FittedValue& dh = result.fit.parameters[0];
  const fitting::FittedValue& ds = result.fit.parameters[1];
  ASSERT_EQ(dh.key, "DH");
  ASSERT_TRUE(dh.error && ds.error);
  EXPECT_NEAR(dh.value, kEnthalpy, 3 * *dh.error);
  EXPECT_NEAR(ds.value, kEntropy, 3 * *ds.error);
  const QString report = Find<QPlainTextEdit>(*dialog, "SeriesReport")->toPlainText();
  EXPECT_EQ(report.toStdString(), fitting::FormatSeriesReport(result));
  EXPECT_TRUE(report.startsWith(QStringLiteral("DH = "))) << report.toStdString();

  const auto& plot = Find<app::EyringView>(*dialog, "EyringPlot")->Plot();
  ASSERT_TRUE(plot.has_value());
  ASSERT_EQ(plot->points.size(), 3u);
  EXPECT_NEAR(plot->lineFrom, 1 / 310.0, 1e-12);
  EXPECT_NEAR(plot->lineTo, 1 / 290.0, 1e-12);
  for (const auto& point : plot->points) {
    // Each separate rate near the global line, within a few of its errors.
    EXPECT_NEAR(point.value, plot->intercept + plot->slope * point.inverseKelvin, 4 * point.error + 0.05);
  }
}

// Each program offers the rates of its exchange: duolex the mean life RT,
// polylex the mutual exchange's rate and site A's rate to site B; trilex,
// which has no exchange, says where a series can be fitted and opens no
// dialog.
TEST(SeriesDialog, EachProgramOffersTheRatesOfItsExchange) {
  const auto rates = [](QWidget& form) {
    QStringList keys;
    auto* dialog = form.findChild<app::SeriesDialog*>(QStringLiteral("SeriesDialog"));
    if (dialog == nullptr) return keys;
    auto* choice = Find<QComboBox>(*dialog, "SeriesRateKey");
    for (int i = 0; i < choice->count(); ++i) keys << choice->itemData(i).toString();
    return keys;
  };
  Window<Duolex> duolex;
  duolex.Trigger("Series1");
  EXPECT_EQ(rates(duolex.form), QStringList{QStringLiteral("RT")});
  gui_testing::ShownWindow<app::PolylexWindow> polylex;
  polylex.Trigger("Series1");
  EXPECT_EQ(rates(polylex.form), (QStringList{QStringLiteral("XRATE"), QStringLiteral("KAB")}));

  Window<gui_testing::Trilex> trilex;
  trilex.Trigger("Series1");
  ASSERT_EQ(trilex.dialogs.messages.size(), 1u);
  EXPECT_EQ(trilex.dialogs.messages[0],
            "trilex has no exchange process, so a temperature series has no rate to fit: fit the series in duolex "
            "(RT) or polylex (XRATE, KAB)");
  EXPECT_EQ(trilex.form.findChild<QDialog*>(QStringLiteral("SeriesDialog")), nullptr);
}

}  // namespace
