// What the main windows of every program share: the menu bar and its
// commands, Calculate (with live recalculation), Plot and Print, the plot
// window and what it shows beside the last spectrum (a measured spectrum, a
// fit over it, the stack of a scan), the fit and scan dialogs, the spectrum
// exported and a measured spectrum read. Each program's window builds its own
// sheets and answers the questions below about its model and its controls.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/number_entries.h"
#include "app/plot_window.h"
#include "app/run_dialogs.h"
#include "display/canvas.h"
#include "engine/plot_settings.h"
#include "engine/program.h"
#include "engine/run_io.h"
#include "fitting/fit.h"
#include "formats/parameter_file.h"

class QAction;
class QCloseEvent;

namespace platform {
class CheckBox;
class Edit;
class PrintDialog;
}  // namespace platform

namespace app {

// The check boxes of the "Print/Plot Options" tab that Plot and Print read.
inline constexpr std::string_view kNormaliseCheckBox = "NormaliseCheckBox";
inline constexpr std::string_view kPrintParamsCheckBox = "PrintParamsCheckBox";

class RunWindow : public QMainWindow, public engine::RunInputs {
 public:
  ~RunWindow() override;

  // The plot window, shown by Plot; its paints draw this window's plot.
  void SetPlotWindow(TForm2* plotWindow);
  // What the plot window shows: the spectrum with the measured one and a
  // fit, or the stack of the last scan until the next Calculate.
  PlotContent WindowPlot() const;

  // A measured spectrum laid over the plot, as read from its file.
  struct Measured {
    std::vector<double> x, y;
    std::string name;  // the file's name, the legend entry
  };
  const std::optional<Measured>& MeasuredSpectrum() const { return measured_; }

  // The commands of the menus and buttons.
  virtual void OpenParametersClick() = 0;
  void SaveParametersClick();
  void ExportSpectrumClick();
  void OpenMeasuredClick();
  void ClearMeasuredClick();
  void Exit1Click();
  void CalculateClick();
  void PlotButtonClick();
  void PrintButtonClick();
  void FitClick();
  void ScanClick();
  void About1Click();
  void Help2Click();
  void UserGuideClick();

 protected:
  RunWindow();

  // The program: its name in files and dialogs, and its About and Help texts.
  virtual std::string_view ProgramKey() const = 0;
  virtual std::string_view AboutText() const = 0;
  virtual std::string_view HelpText() const = 0;
  // The run and its state.
  virtual engine::RunOutcome RunCalculate(const engine::RunInputs& inputs, engine::MessageSink& messages) = 0;
  virtual bool Calculated() const = 0;
  // Whether a run has swept the table, so that it holds a spectrum.
  virtual bool HasSpectrum() const = 0;
  virtual bool IntakePending() const = 0;
  virtual void SetIntakePending() = 0;
  virtual engine::PlotSettings& PlotOptions() = 0;
  // The last run's table, and what it was computed with as KEY, value text:
  // every parameter, in the text that reads back as the same number, and
  // OBSERVE.
  virtual const engine::SpectrumTable& Table() const = 0;
  virtual std::vector<std::pair<std::string, std::string>> ParameterTexts() const = 0;
  // The program's parameter files, and the edits, the observation and the
  // plot texts as a file holds them (the edits' texts unchecked).
  virtual formats::ParameterSchema Schema() const = 0;
  virtual formats::ParameterSet ParametersNow() const = 0;
  // The last run's spectrum as the plot window draws it: the table, the
  // plot settings and inputs, without further traces.
  virtual PlotContent SpectrumPlot() const = 0;
  virtual void DrawPrintedPage(display::Canvas& page, bool normalise, bool listParameters,
                               std::span<const display::Trace> traces) = 0;
  // Print has the printer list read anew after its dialog.
  virtual bool ReloadPrintersBeforePrinting() const { return false; }
  // The points the next Calculate would sweep, from the values in force
  // (not finite, or below 1, for a sweep that the run refuses or faults on).
  virtual double NextPointCount() const = 0;
  // The time of one point of the next run relative to other runs of the
  // same program: 1 where the system's size is fixed.
  virtual double PointWeight() const { return 1; }
  // A parameter key's edit, and a text put into an edit as if typed.
  virtual std::string EditOfKey(std::string_view key) const = 0;
  virtual void SetEditText(std::string_view edit, const std::string& text) = 0;
  // The fit and the scan of the program's model.
  virtual std::vector<FitKey> FitKeys() const = 0;
  virtual FitJob PrepareFit(const std::vector<std::string>& vary) const = 0;
  virtual std::vector<FitKey> ScanKeys() const = 0;
  virtual ScanJob PrepareScan(const std::string& key, const std::string& from, const std::string& to, int count,
                              bool logarithmic) const = 0;

  // After a completed change of a parameter or a box: with the plot window's
  // live recalculation on, Calculate again when the run is quick enough.
  void ChangeCompleted();
  // The status line of live recalculation when the next run would take too
  // long to follow every change, judged per point from the runs seen;
  // nothing when it is quick enough.
  std::optional<std::string> TooSlowToFollow() const;
  // The parameters now are those of the file last saved or opened (or, at
  // the start, the designed ones): Exit has nothing to ask.
  void ParametersSavedOrOpened();
  // Exit (the menu or the window's close button) with parameters changed
  // since then asks whether to save them first.
  void closeEvent(QCloseEvent* event) override;
  // Saves the edits as they are now into a file the user chooses; false
  // when the user cancels. Throws for a text that cannot go into the file
  // and for a failed write.
  bool SaveParameters();
  // Further traces of the plot and the page: the measured spectrum and a fit.
  std::vector<display::Trace> FurtherTraces() const;
  // The controls go before the state that their handlers use: the most
  // derived window calls this first in its destructor.
  void DeleteControls();

  std::map<std::string, platform::Edit*, std::less<>> edits_;
  std::map<std::string, platform::CheckBox*, std::less<>> checkBoxes_;
  NumberEntries entries_{[this] { return IntakePending(); }, [this] { ChangeCompleted(); }};
  std::optional<Measured> measured_;

 private:
  // A Calculate, timed without its boxes; its finish message shown when
  // `announce` says so, its refusal always.
  engine::RunOutcome RunCalculateTimed(bool announce);
  void MeasuredChanged();
  void ApplyFit(const fitting::FitResult& result);
  void ShowStack(ScanStack stack);
  // What a fit starts from: the measured spectrum and the parameters.
  std::string FitStart() const;

  std::map<std::string, QAction*, std::less<>> actions_;  // menu items by name
  TForm2* plotWindow_ = nullptr;
  std::unique_ptr<platform::PrintDialog> PrintDialog1_;  // made at the first Print
  struct Fitted {
    std::vector<double> x, y;  // scale * simulation + baseline at the measured points
  };
  std::optional<Fitted> fitted_;    // shown after Apply until the next Calculate
  std::optional<ScanStack> stack_;  // shown after a scan until the next Calculate
  FitDialog* fitDialog_ = nullptr;
  ScanDialog* scanDialog_ = nullptr;
  int measuredNumber_ = 0;  // counts the measured spectra opened and cleared
  // Milliseconds per weighted point of the last completed run (its sweep,
  // without the boxes); none before the first.
  std::optional<double> pointCost_;
  double lastRunMilliseconds_ = 0;
  formats::ParameterSet savedOrOpened_;
};

}  // namespace app
