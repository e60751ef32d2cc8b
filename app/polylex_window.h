// The main window of polylex, the N-spin program (two to five spins), in
// the family's look: the classic font on the button face, labels coloured by
// the kind of parameter, and the tabs "H0 + Instrumentation", "H1", "HR" and
// "Print/Plot Options". The spins and pairs are grids whose cells are edits
// like every other parameter edit of the family: a text is taken when the
// cell is left, a text that is not a number is reported with the cell named
// and the value in use, and marked; Enter runs Calculate. Changing N shows
// or hides the rows of the spins and pairs beyond it; their values stay.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/number_entries.h"
#include "app/plot_window.h"
#include "app/run_dialogs.h"
#include "display/plot_options.h"
#include "engine/run_io.h"
#include "models/polylex/files.h"
#include "models/polylex/program.h"

class QAction;
class QComboBox;
class QSpinBox;
class QTableWidget;

namespace platform {
class CheckBox;
class Edit;
class Printing;
class PrintDialog;
}  // namespace platform

namespace app {

// The About and Help texts of polylex.
extern const std::string_view kPolylexAbout;
extern const std::string_view kPolylexHelp;

// The control names of the observation choice on the "H1" tab and of the
// spin-count selector.
inline constexpr std::string_view kObserveChoice = "ObserveChoice";
inline constexpr std::string_view kObserveElements = "ObserveElements";
inline constexpr std::string_view kSpinCount = "Nt";

class PolylexWindow final : public QMainWindow, public engine::RunInputs {
 public:
  PolylexWindow();
  ~PolylexWindow() override;

  // The run's view of the controls: the edits and cells by name ("V3t"),
  // "Nt" (the selector's value), "OBSERVEt" (the observation as text).
  std::string EditText(std::string_view edit) const override;
  bool IsChecked(std::string_view checkBox) const override;

  void SetPlotWindow(TForm2* plotWindow);
  polylex::Program& State() { return *program_; }
  const polylex::Program& State() const { return *program_; }

  // Handlers. Those of the number edits and cells are in the entries:
  // V3tChange and the others (edit name + "Change"), and those of the
  // numeric plot options.
  void SpinCountChange();  // NtChange: the rows of N shown, the others hidden
  void CalculateClick();
  void PlotButtonClick();
  void PrintButtonClick();
  void Exit1Click();
  void About1Click();
  void Help2Click();
  void OpenParametersClick();
  void SaveParametersClick();
  void ExportSpectrumClick();
  void OpenMeasuredClick();
  void ClearMeasuredClick();
  void FitClick();
  void ScanClick();
  void UserGuideClick();

  // What the plot window shows: the spectrum with the measured one and a
  // fit, or the stack of the last scan until the next Calculate.
  PlotContent WindowPlot() const;
  const std::optional<std::pair<std::vector<double>, std::vector<double>>>& MeasuredSpectrum() const {
    return measured_;
  }

 private:
  QWidget* AddTab(std::string_view name, std::string_view caption);
  void AddParameterEdit(QWidget* sheet, std::string_view key, int left, int top, engine::Colour colour);
  QTableWidget* AddGrid(QWidget* sheet, std::string_view name, bool pairs, int left, int top,
                        const std::vector<std::string_view>& prefixes);
  platform::Edit* AddCell(QTableWidget* grid, int row, int column, std::string_view key);
  void AddObservation(QWidget* sheet);
  void AddPlotOptions(QWidget* sheet);
  void AddNumberEdit(platform::Edit* edit, const polylex::ParameterField& field, std::string_view caption);
  void ShowSpinCount(int N);
  void ChangeCompleted();
  void RunCalculateTimed(engine::MessageSink& messages);
  void EnableMeasuredCommands();
  void SetEditText(std::string_view edit, const std::string& text);
  void SetObservationText(const std::string& text);
  std::vector<display::Trace> FurtherTraces() const;
  std::vector<FitKey> FitKeys() const;
  FitJob PrepareFit(const std::vector<std::string>& vary) const;
  void ApplyFit(const fitting::FitResult& result);
  std::vector<FitKey> ScanKeys() const;
  ScanJob PrepareScan(const std::string& key, const std::string& from, const std::string& to, int count,
                      bool logarithmic) const;
  void ShowStack(ScanStack stack);
  polylex::PlotTexts PlotTextsNow() const;
  polylex::TextInputs Snapshot() const;

  std::unique_ptr<polylex::Program> program_ = std::make_unique<polylex::Program>();
  std::map<std::string, platform::Edit*, std::less<>> edits_;
  std::map<std::string, platform::CheckBox*, std::less<>> checkBoxes_;
  NumberEntries entries_{[this] { return program_->IntakePending; }, [this] { ChangeCompleted(); }};
  std::vector<QTableWidget*> grids_;
  QSpinBox* spinCount_ = nullptr;
  QComboBox* observeChoice_ = nullptr;
  platform::Edit* observeElements_ = nullptr;
  std::map<std::string, QAction*, std::less<>> actions_;
  TForm2* plotWindow_ = nullptr;
  std::unique_ptr<platform::PrintDialog> printDialog_;
  std::optional<std::pair<std::vector<double>, std::vector<double>>> measured_;
  std::string measuredName_;
  std::optional<std::pair<std::vector<double>, std::vector<double>>> fitted_;
  std::optional<ScanStack> stack_;
  FitDialog* fitDialog_ = nullptr;
  ScanDialog* scanDialog_ = nullptr;
  double lastRunMilliseconds_ = -1;
  double lastRunPoints_ = 0;
};

}  // namespace app
