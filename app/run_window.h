// The main window of every program, built from its layout (app/form_layout.h)
// and its model's description: the tabs with the parameter edits, the boxes
// of the density matrix and the plot options; the menu bar and its commands;
// Calculate (with live recalculation), Plot and Print; the plot window and
// what it shows beside the last spectrum (a measured spectrum, a fit over
// it, the stack of a scan); the fit and scan dialogs; parameter files, the
// spectrum exported and a measured spectrum read. The window maps its
// controls to the model's keys; below it, everything is values.
//
// duolex and trilex are this window as their layouts have it (TForm1);
// polylex adds its grids, its spin-count selector and its observation edit
// (app/polylex_window.h).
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

#include "app/form_layout.h"
#include "app/number_entries.h"
#include "app/plot_window.h"
#include "app/run_dialogs.h"
#include "app/series_dialog.h"
#include "display/canvas.h"
#include "display/fit_traces.h"
#include "engine/dump.h"
#include "engine/model.h"
#include "engine/plot_settings.h"
#include "engine/run.h"
#include "engine/spectrum_table.h"
#include "fitting/fit.h"
#include "formats/parameter_file.h"
#include "formats/scan_files.h"
#include "programs/program.h"

class QAction;
class QCloseEvent;

namespace platform {
class CheckBox;
class Edit;
class PrintDialog;
class TabControl;
}  // namespace platform

namespace app {

// What a main window keeps for the life of the program.
struct Session {
  explicit Session(const engine::Model& model);

  // The values in use: the edits' handlers and the first Calculate's
  // reading of every edit store into them; the next Calculate runs with them.
  engine::ParameterSet Values;
  engine::PlotSettings Plot;
  // The run whose points the table holds, with the values it computed
  // with; none before a run has swept. A run refused or stopped before its
  // sweep leaves both as they were.
  std::optional<engine::RunResult> LastRun;
  std::unique_ptr<engine::SpectrumTable> Table = std::make_unique<engine::SpectrumTable>();
  bool Calculated = false;  // set by every Calculate
  // The next Calculate reads every edit's text first, as it stands: before
  // the first run, after a bad text stopped that reading, and after a file
  // or a fit put texts into the edits.
  bool ReadEveryEdit = true;
  // Whether the last run that said so observed every population (the plot's
  // top is then 2.0); a run of the model's default observation leaves it.
  bool AllPopulationsObserved = false;
  // Where "Output Spectrum to csv file" writes NMR.csv and NMR.log.
  std::string DumpDirectory = engine::kDumpDirectory;
  int Threads = 0;  // of the sweep: 0 every core
  engine::SolveOptions Solve;
};

class RunWindow : public QMainWindow {
 public:
  ~RunWindow() override;

  Session& State() { return session_; }
  const Session& State() const { return session_; }
  const programs::Program& GetProgram() const { return program_; }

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
  void OpenParametersClick();
  void SaveParametersClick();
  void ExportSpectrumClick();
  void PeakListClick();
  void OpenMeasuredClick();
  void ClearMeasuredClick();
  void Exit1Click();
  void CalculateClick();
  void PlotButtonClick();
  void PrintButtonClick();
  void FitClick();
  void ScanClick();
  void SeriesClick();
  void About1Click();
  void Help2Click();
  void UserGuideClick();
  // Handlers of the "Print/Plot Options" tab; those of the number edits are
  // in the entries: VAtChange and the others (edit name + "Change"),
  // PenSizetChange, FONTTITLEtChange, FONTAXIStChange, FONTSCALEtChange
  // and, three-spin and N-spin, XoffsettChange and YoffsettChange.
  void PlotTextChange(const PlotTextEdit& option);  // PltTitleChange, PltXlabelChange, PltYlabelChange
  void SpecDumpCheckBoxClick();

  // The text of an edit and the state of a check box, by control name.
  std::string EditText(std::string_view edit) const;
  bool IsChecked(std::string_view checkBox) const;

 protected:
  // Builds the tabs, the controls of the layout and the menus. The most
  // derived window adds its own controls, then calls ControlsComplete.
  RunWindow(const programs::Program& program, const FormLayout& layout);
  // Tab order, the designed plot texts taken, and the parameters as they
  // are now recorded as those last saved or opened.
  void ControlsComplete();

  // The text that holds a key's value now, and a text put there as if typed.
  virtual std::string KeyText(std::string_view key) const;
  virtual void SetKeyText(std::string_view key, const std::string& text);
  // What the controls say is observed (InputError for one that names
  // nothing the model has), and a file's observation shown on them.
  virtual engine::Observation ObservationNow() const;
  virtual void ShowObservation(const engine::Observation& observation);
  // The time of one point of the next run relative to other runs of the
  // same program: 1 where the system's size is fixed.
  virtual double PointWeight() const { return 1; }
  // How messages and the dialogs name a key's field: its edit's caption.
  virtual std::string CaptionOf(std::string_view key) const;

  // A number edit of a parameter key (an edit of the layout or a grid's
  // cell): its text is taken when it is left, and on every keystroke with
  // `onChange`; Enter takes it, then runs Calculate. Messages name it by
  // `caption`.
  void AddParameterEdit(platform::Edit* edit, std::string_view key, std::string_view caption, bool onChange);
  QWidget* Sheet(Tab tab) const { return sheets_[static_cast<int>(tab)]; }

  // After a completed change of a parameter or a box: with the plot window's
  // live recalculation on, Calculate again when the run is quick enough.
  void ChangeCompleted();
  // The status line of live recalculation when the next run would take too
  // long to follow every change, judged per point from the runs seen;
  // nothing when it is quick enough.
  std::optional<std::string> TooSlowToFollow() const;
  // The controls go before the state that their handlers use: the most
  // derived window calls this first in its destructor.
  void DeleteControls();

  const programs::Program& program_;
  const engine::Model& model_;
  const FormLayout& layout_;
  std::map<std::string, platform::Edit*, std::less<>> edits_;
  // The texts of the keys that no control shows (the spectrometer frequency):
  // files and measured spectra set them, Calculate reads them.
  std::map<std::string, std::string, std::less<>> offForm_;
  std::map<std::string, platform::CheckBox*, std::less<>> checkBoxes_;
  NumberEntries entries_{[this] { return session_.ReadEveryEdit; }, [this] { ChangeCompleted(); }};

 private:
  // A Calculate, timed without its boxes; its finish message shown when
  // `announce` says so, its refusal always. False when it did not complete.
  bool RunCalculateTimed(bool announce);
  // The run itself: the first Calculate's reading of every edit, the run,
  // the table. Returns the message to show: the finish message or the
  // refusal; `completed` says which.
  std::string Calculate(bool& completed);
  // Every edit's text as a first Calculate reads it, into the values in use
  // and the plot settings; a text that is not a number stops the reading
  // there, its edit marked and named.
  void ReadAllEdits();
  // The values a first Calculate would read now, with the observation, into
  // a copy: what a fit and a scan start from. A text that is not a number
  // is refused with its field named. `replaced`: a key whose text is taken
  // from `text` instead of its edit.
  engine::ParameterSet ValuesAsRead(std::string_view replaced = {}, std::string_view text = {}) const;
  // The text of the likely causes of a run's fault, "Likely cause: Exchange
  // Mean Life s. = 0", and the fault with it as its second line.
  [[noreturn]] void ThrowFault(const engine::RunFault& fault) const;

  void BuildParameter(const ParameterPlace& place);
  void BuildControl(const ControlPlace& control);
  void BindPlotText(platform::Edit* edit);
  void BindPlotNumber(platform::Edit* edit, const PlotNumberEdit& option, std::string_view caption);
  void OrderTabsByRows(QWidget* tabBar);

  // Plot and the printed page: the last run's table with the plot settings.
  PlotContent SpectrumPlot() const;
  // The X axis as the plot window shows it: ppm where its "ppm axis" is on
  // and SF is known, else Hz, with SF (0 unknown). The printed page and the
  // exports read it.
  formats::ScanAxis ShownAxis() const;
  // The texts of the edits, the plot texts and the observation as a
  // parameter file holds them (the edits' texts unchecked).
  formats::ParameterSet ParametersNow() const;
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
  void MeasuredChanged();
  // The fit and the scan of the program's model.
  std::vector<FitKey> FitKeys() const;
  FitJob PrepareFit(const std::vector<std::string>& vary) const;
  std::vector<FitKey> ScanKeys() const;
  ScanJob PrepareScan(const std::string& key, const std::string& from, const std::string& to, int count,
                      bool logarithmic) const;
  void ApplyFit(const fitting::FitResult& result);
  // The keys of the model's exchange rates (a rate or a mean life) for the
  // structure in use: what a temperature series fits through DH and DS.
  std::vector<FitKey> RateKeys() const;
  void ShowStack(ScanStack stack);
  static std::vector<formats::ScanSpectrum> ScanSpectra(const ScanStack& stack);
  // What a fit starts from: the measured spectrum and the parameters.
  std::string FitStart() const;

  Session session_;
  platform::TabControl* pages_ = nullptr;
  QWidget* sheets_[6] = {};
  std::map<std::string, QAction*, std::less<>> actions_;  // menu items by name
  TForm2* plotWindow_ = nullptr;
  std::unique_ptr<platform::PrintDialog> PrintDialog1_;  // made at the first Print
  std::optional<Measured> measured_;
  // The fit (scale * simulation + baseline at the measured points) with the
  // measured spectrum and the residual: shown after Apply until the next
  // Calculate.
  std::optional<display::FitPlot> fitted_;
  std::optional<ScanStack> stack_;  // shown after a scan until the next Calculate
  FitDialog* fitDialog_ = nullptr;
  ScanDialog* scanDialog_ = nullptr;
  SeriesDialog* seriesDialog_ = nullptr;
  int measuredNumber_ = 0;  // counts the measured spectra opened and cleared
  // Milliseconds per weighted point of the last completed run (its sweep,
  // without the boxes); none before the first.
  std::optional<double> pointCost_;
  double lastRunMilliseconds_ = 0;
  formats::ParameterSet savedOrOpened_;
};

// The main window of duolex and trilex: the window of their layout.
class TForm1 final : public RunWindow {
 public:
  TForm1(const programs::Program& program, const FormLayout& layout);
  ~TForm1() override;
};

}  // namespace app
