// Run → Series…: activation parameters from a temperature series. The
// dialog lists measured spectra with the temperature of each (added one by
// one, or read from a series file of `FILE TEMPERATURE_K` lines, the file
// that `cwnmr fit --series` reads, and saved as one), the rate key of the
// exchange, the keys varied besides the activation enthalpy and entropy (as
// the fit dialog offers them) and their start values; Fit runs the fit of
// all spectra at once off the user-interface thread, with its progress and
// a Cancel button, and shows the report and the Eyring plot: ln(k/T) against
// 1/T, the rates of the spectra fitted one by one as points, the line of the
// global fit through them.
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/dialog_parts.h"
#include "display/eyring_plot.h"
#include "engine/model.h"
#include "fitting/series_fit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace app {

// What the series dialog needs of the main window.
struct SeriesHost {
  QString program;  // the folder of its files is the program's
  // The keys a fit may vary, each with its edit's caption and text.
  std::function<std::vector<FitKey>()> keys;
  // The keys of the model's exchange rates (a rate, or a mean life) for the
  // structure in use; none for a model without exchange.
  std::function<std::vector<FitKey>()> rateKeys;
  // The values of the edits as a first Calculate reads them, with the
  // observation, checked by the model; throws engine::Error naming a bad one.
  std::function<engine::ParameterSet()> start;
  // The spectrometer frequency (MHz; 0 unknown) that reads a range in ppm.
  std::function<double()> spectrometerFrequency = [] { return 0.0; };
};

// The Eyring plot of a series fit: the separate fits' rates as points with
// their errors, the global fit's line over the span of all temperatures.
display::EyringPlot EyringPlotOf(const fitting::SeriesResult& result);

// The plot drawn by the one plot procedure, scaled to the widget.
class EyringView : public QWidget {
 public:
  explicit EyringView(QWidget* parent);
  void Show(std::optional<display::EyringPlot> plot);
  const std::optional<display::EyringPlot>& Plot() const { return plot_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<display::EyringPlot> plot_;
};

class SeriesDialog : public QDialog {
 public:
  SeriesDialog(QWidget* parent, SeriesHost host);
  ~SeriesDialog() override;

  // Lists the keys again from the edits as they are now.
  void Refresh();
  bool Running() const { return job_.Running(); }
  const std::optional<fitting::SeriesResult>& Result() const { return result_; }

  // The commands of its buttons.
  void AddSpectrum();
  void RemoveSpectra();
  void OpenSeries();
  void SaveSeries();
  void StartFit();

 private:
  struct Row {
    std::string path;  // the file to open
    std::string text;  // the temperature as typed; "" not yet given
  };
  void AddRow(const std::string& path, const std::string& kelvin);
  // The spectra with their temperatures; a row without a temperature is
  // refused, naming its file.
  std::vector<std::pair<std::string, double>> Spectra() const;
  void TemperatureEdited(QTableWidgetItem* item);
  void ListKeys();
  void Finished(std::optional<fitting::SeriesResult> result, const std::string& error, bool cancelled);

  SeriesHost host_;
  QTableWidget* spectra_;
  std::vector<Row> rows_;
  QComboBox* rateKey_;
  std::vector<FitKey> rateKeys_;
  QLineEdit* enthalpy_;
  QLineEdit* entropy_;
  VaryTable* vary_;
  std::unique_ptr<FitOptionControls> options_;
  QProgressBar* progress_;
  QLabel* status_;
  QPlainTextEdit* report_;
  EyringView* plot_;
  QPushButton* fit_;
  QPushButton* cancel_;
  std::optional<fitting::SeriesResult> result_;
  BackgroundJob job_{this};  // last: stopped before the controls it reports to go
};

void ShowSeriesDialog(QWidget* window, SeriesDialog*& dialog, SeriesHost host);

}  // namespace app
