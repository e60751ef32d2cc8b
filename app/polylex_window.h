// The main window of polylex, the N-spin program (two to five spins), in
// the family's look: the classic font on the button face, labels coloured by
// the kind of parameter, and the tabs "H0 + Instrumentation", "H1", "HR" and
// "Print/Plot Options". The spins and pairs are grids whose cells are edits
// like every other parameter edit of the family: a text is taken when the
// cell is left, a text that is not a number is reported with the cell named
// and the value in use, and marked; Enter runs Calculate. Changing N shows
// or hides the rows of the spins and pairs beyond it; their values stay.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_window.h"
#include "display/plot_options.h"
#include "models/polylex/files.h"
#include "models/polylex/program.h"

class QComboBox;
class QSpinBox;
class QTableWidget;

namespace app {

// The About and Help texts of polylex.
extern const std::string_view kPolylexAbout;
extern const std::string_view kPolylexHelp;

// The control names of the observation choice on the "H1" tab and of the
// spin-count selector.
inline constexpr std::string_view kObserveChoice = "ObserveChoice";
inline constexpr std::string_view kObserveElements = "ObserveElements";
inline constexpr std::string_view kSpinCount = "Nt";

class PolylexWindow final : public RunWindow {
 public:
  PolylexWindow();
  ~PolylexWindow() override;

  // The run's view of the controls: the edits and cells by name ("V3t"),
  // "Nt" (the selector's value), "OBSERVEt" (the observation as text).
  std::string EditText(std::string_view edit) const override;
  bool IsChecked(std::string_view checkBox) const override;

  polylex::Program& State() { return *program_; }
  const polylex::Program& State() const { return *program_; }

  // Handlers. Those of the number edits and cells are in the entries:
  // V3tChange and the others (edit name + "Change"), and those of the
  // numeric plot options. The menus' commands and the buttons are the
  // window's.
  void SpinCountChange();  // NtChange: the rows of N shown, the others hidden
  void OpenParametersClick() override;

 protected:
  std::string_view ProgramKey() const override;
  std::string_view AboutText() const override { return kPolylexAbout; }
  std::string_view HelpText() const override { return kPolylexHelp; }
  engine::RunOutcome RunCalculate(const engine::RunInputs& inputs, engine::MessageSink& messages) override {
    return program_->CalculateClick(inputs, messages);
  }
  bool Calculated() const override { return program_->Calculated; }
  bool HasSpectrum() const override { return program_->HasSpectrum(); }
  bool IntakePending() const override { return program_->IntakePending; }
  void SetIntakePending() override { program_->IntakePending = true; }
  engine::PlotSettings& PlotOptions() override { return program_->Plot; }
  const engine::SpectrumTable& Table() const override { return program_->Spectrum(); }
  std::vector<std::pair<std::string, std::string>> ParameterTexts() const override;
  formats::ParameterSchema Schema() const override { return polylex::FileSchema(); }
  formats::ParameterSet ParametersNow() const override;
  PlotContent SpectrumPlot() const override;
  void DrawPrintedPage(display::Canvas& page, bool normalise, bool listParameters,
                       std::span<const display::Trace> traces) override;
  double NextPointCount() const override;
  double PointWeight() const override;
  std::string EditOfKey(std::string_view key) const override { return polylex::EditOfKey(key); }
  void SetEditText(std::string_view edit, const std::string& text) override;
  std::vector<FitKey> FitKeys() const override;
  FitJob PrepareFit(const std::vector<std::string>& vary) const override;
  std::vector<FitKey> ScanKeys() const override;
  ScanJob PrepareScan(const std::string& key, const std::string& from, const std::string& to, int count,
                      bool logarithmic) const override;

 private:
  void AddParameterEdit(QWidget* sheet, std::string_view key, int left, int top, engine::Colour colour);
  QTableWidget* AddGrid(QWidget* sheet, std::string_view name, bool pairs, int left, int top,
                        const std::vector<std::string_view>& prefixes);
  platform::Edit* AddCell(QTableWidget* grid, int row, int column, std::string_view key);
  void AddObservation(QWidget* sheet);
  void AddPlotOptions(QWidget* sheet);
  void AddNumberEdit(platform::Edit* edit, const polylex::ParameterField& field, std::string_view caption);
  void ShowSpinCount(int N);
  void SetObservationText(const std::string& text);
  polylex::PlotTexts PlotTextsNow() const;
  polylex::TextInputs Snapshot() const;

  std::unique_ptr<polylex::Program> program_ = std::make_unique<polylex::Program>();
  std::vector<QTableWidget*> grids_;
  QSpinBox* spinCount_ = nullptr;
  QComboBox* observeChoice_ = nullptr;
  platform::Edit* observeElements_ = nullptr;
};

}  // namespace app
