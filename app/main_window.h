// The main window of duolex and trilex. FormShell builds the window from the
// layout and the model's tables, with the handlers of its parameter files and
// plot options (those of the number edits in its NumberEntries) beside the
// commands every program's window has; TForm1<Model> adds the program state
// of one model and lets the handlers reach it.
#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/form_layout.h"
#include "app/run_window.h"
#include "display/canvas.h"
#include "display/plot_options.h"
#include "display/program_plot.h"
#include "engine/observation.h"
#include "engine/number_text.h"
#include "engine/parameters.h"
#include "engine/plot_settings.h"
#include "engine/program.h"
#include "engine/run_io.h"
#include "engine/scan.h"
#include "fitting/fit.h"
#include "formats/parameter_file.h"

namespace app {

// One parameter as the window shows it: the model's field and its place.
struct ParameterControl {
  std::string_view edit;
  std::string_view caption;
  std::string_view defaultText;
  std::string_view hint;
  std::string labelName;
  engine::ParameterTab tab;
  bool onChange;
  const ParameterPlace* place;
};

class FormShell : public RunWindow {
 public:
  FormShell(const FormLayout& layout, const std::vector<ParameterControl>& parameters,
            std::span<const engine::ObservationBox> boxes, std::span<const engine::PlotNumberField> plotNumbers);
  ~FormShell() override;

  // The run's view of the controls.
  std::string EditText(std::string_view edit) const override;
  bool IsChecked(std::string_view checkBox) const override;

  // Handlers. Those of the number edits are in the entries: VAtChange and
  // the others (edit name + "Change"), PenSizetChange, FONTTITLEtChange,
  // FONTAXIStChange, FONTSCALEtChange and, three-spin, XoffsettChange,
  // YoffsettChange. The menus' commands and the buttons are the window's.
  void PlotTextChange(const display::PlotTextOption& option);  // PltTitleChange, PltXlabelChange, PltYlabelChange
  void SpecDumpCheckBoxClick();
  // File: parameter files.
  void OpenParametersClick() override;

 protected:
  virtual void ParameterEditChanged(std::string_view edit, std::string_view text) = 0;
  // The value in use of a parameter edit, read and put back.
  virtual double ParameterValue(std::string_view edit) const = 0;
  virtual void SetParameterValue(std::string_view edit, double value) = 0;

  std::string_view ProgramKey() const final { return layout_.program; }
  std::string_view AboutText() const final { return layout_.aboutText; }
  std::string_view HelpText() const final { return layout_.helpText; }
  bool ReloadPrintersBeforePrinting() const final { return layout_.reloadPrintersBeforePrinting; }
  void SetEditText(std::string_view edit, const std::string& text) final;
  formats::ParameterSet ParametersNow() const final;
  // The designed texts of the title and axis-label edits count as their
  // first change, so the first plot carries the captions the user sees.
  void TakeDesignedPlotTexts();

 private:
  QWidget* Sheet(Tab tab) const { return sheets_[static_cast<int>(tab)]; }
  void AddParameter(const ParameterControl& parameter);
  void AddControl(const ControlPlace& control, std::span<const engine::PlotNumberField> plotNumbers);
  void BindPlotOption(platform::Edit* edit, std::span<const engine::PlotNumberField> plotNumbers);
  void OrderTabsByRows(QWidget* tabBar);

  const FormLayout& layout_;
  QWidget* sheets_[5] = {};
};

// Joins the model's fields with their places. Every field must have one.
template <class Model>
std::vector<ParameterControl> ParameterControls(const FormLayout& layout) {
  std::vector<ParameterControl> controls;
  for (const auto& field : Model::Fields()) {
    const ParameterPlace* place = nullptr;
    for (const auto& candidate : layout.parameters) {
      if (candidate.key == field.key) place = &candidate;
    }
    if (place == nullptr) throw std::logic_error("no place on the window for " + std::string(field.key));
    std::string labelName = place->labelName.empty() ? std::string(field.key) + "Label" : std::string(place->labelName);
    controls.push_back({field.edit, field.caption, field.defaultText, field.hint, std::move(labelName), field.tab,
                        field.onChange, place});
  }
  return controls;
}

// The window's edits and boxes as they are at one moment, for work on
// another thread (the controls belong to the user-interface thread).
class SnapshotInputs final : public engine::RunInputs {
 public:
  template <class Fields, class PlotFields, class Boxes>
  SnapshotInputs(const engine::RunInputs& window, const Fields& fields, const PlotFields& plotFields,
                 const Boxes& boxes) {
    for (const auto& field : fields) edits_[std::string(field.edit)] = window.EditText(field.edit);
    for (const auto& field : plotFields) edits_[std::string(field.edit)] = window.EditText(field.edit);
    for (const auto& box : boxes) boxes_[std::string(box.control)] = window.IsChecked(box.control);
    boxes_[std::string(engine::kDensityMatrixSelect)] = window.IsChecked(engine::kDensityMatrixSelect);
  }
  std::string EditText(std::string_view edit) const override {
    const auto it = edits_.find(edit);
    return it == edits_.end() ? std::string() : it->second;
  }
  bool IsChecked(std::string_view box) const override {
    const auto it = boxes_.find(box);
    return it != boxes_.end() && it->second;
  }

 private:
  std::map<std::string, std::string, std::less<>> edits_;
  std::map<std::string, bool, std::less<>> boxes_;
};

template <class Model>
class TForm1 final : public FormShell {
 public:
  explicit TForm1(const FormLayout& layout)
      : FormShell(layout, ParameterControls<Model>(layout), Model::ObservationBoxes(), Model::PlotNumberFields()) {
    TakeDesignedPlotTexts();
    ParametersSavedOrOpened();
  }
  // The controls go before the state that their handlers use.
  ~TForm1() override { DeleteControls(); }

  // The state of the program: parameters, plot settings, spectrum, flags.
  engine::Program<Model>& State() { return *program_; }
  const engine::Program<Model>& State() const { return *program_; }

 protected:
  void ParameterEditChanged(std::string_view edit, std::string_view text) override {
    program_->ParameterEditChanged(edit, text);
  }
  double ParameterValue(std::string_view edit) const override { return program_->RunParameters.*Field(edit).value; }
  void SetParameterValue(std::string_view edit, double value) override {
    program_->RunParameters.*Field(edit).value = value;
  }
  engine::RunOutcome RunCalculate(const engine::RunInputs& inputs, engine::MessageSink& messages) override {
    return program_->CalculateClick(inputs, messages);
  }
  bool Calculated() const override { return program_->Calculated; }
  bool HasSpectrum() const override { return program_->TableRun.has_value(); }
  bool IntakePending() const override { return program_->IntakePending; }
  engine::PlotSettings& PlotOptions() override { return program_->Plot; }
  PlotContent SpectrumPlot() const override {
    return {&program_->Spectrum, program_->Plot, display::PlotInputsOf(*program_, display::Surface::Window)};
  }
  std::vector<FitKey> FitKeys() const override {
    std::vector<FitKey> keys;
    for (const auto& rule : fitting::FitRules<Model>()) {
      const auto* field = engine::FindByKey(Model::Fields(), rule.key);
      keys.push_back({std::string(rule.key), CaptionInMessage(field->caption), EditText(field->edit)});
    }
    return keys;
  }
  FitJob PrepareFit(const std::vector<std::string>& vary) const override {
    const auto& measured = MeasuredSpectrum();
    if (!measured) throw engine::Error(kOpenMeasuredFirst);
    // The start: the edits as a first Calculate reads them, on this thread.
    auto start = std::make_unique<engine::Program<Model>>();
    start->FirstRunIntake(*this);
    const engine::BoxObservation observation = engine::ObservationOf(Model::ObservationBoxes(), *this);
    return [values = start->RunParameters, observation, data = fitting::MeasuredData{measured->x, measured->y},
            vary](const fitting::FitOptions& options) {
      return fitting::FitSpectrum<Model>(values, observation, data, vary, options);
    };
  }
  std::vector<FitKey> ScanKeys() const override {
    std::vector<FitKey> keys;
    for (const auto& field : Model::Fields()) {
      if (field.key == "FMIN" || field.key == "FMAX" || field.key == "FINC") continue;
      keys.push_back({std::string(field.key), CaptionInMessage(field.caption), EditText(field.edit)});
    }
    return keys;
  }
  ScanJob PrepareScan(const std::string& key, const std::string& from, const std::string& to, int count,
                      bool logarithmic) const override {
    const auto* field = engine::FindByKey(Model::Fields(), key);
    if (field == nullptr) throw std::logic_error("no parameter " + key);
    const double low = engine::TextToFloat(from), high = engine::TextToFloat(to);
    if (logarithmic && !(low > 0 && high > 0)) throw engine::Error("A logarithmic scan needs both ends above zero");
    // Every edit as it stands now, read on this thread; a bad one is reported here.
    auto inputs = std::make_shared<SnapshotInputs>(*this, Model::Fields(), Model::PlotNumberFields(),
                                                   Model::ObservationBoxes());
    std::make_unique<engine::Program<Model>>()->FirstRunIntake(engine::InputsWith(*inputs, field->edit, from));
    const engine::PlotSettings settings = program_->Plot;
    const std::string edit(field->edit);
    return [=](const std::atomic<bool>& cancel, const std::function<void(std::size_t)>& done) {
      const std::vector<double> values = engine::ScanValues(low, high, count, logarithmic);
      const auto runs = engine::RunScan<Model>(
          *inputs, edit, values, [&](engine::Program<Model>& program) { program.Plot = settings; }, 0, &cancel, done);
      ScanStack stack;
      stack.key = key;
      for (const auto& run : runs) {
        if (!run.program) {
          stack.failures.push_back(key + "=" + run.valueText + ": " + run.failure);
          continue;
        }
        const auto& table = run.program->Spectrum;
        const auto points = static_cast<std::size_t>(table.PointCount + 1);
        if (!stack.firstTable) stack.firstTable = std::make_unique<engine::SpectrumTable>(table);
        stack.values.push_back(run.value);
        stack.frequency.emplace_back(table.Frequency.begin(), table.Frequency.begin() + points);
        stack.intensity.emplace_back(table.Intensity.begin(), table.Intensity.begin() + points);
      }
      return stack;
    };
  }
  void DrawPrintedPage(display::Canvas& page, bool normalise, bool listParameters,
                       std::span<const display::Trace> traces) override {
    display::DrawPrintedPage(page, *program_, normalise, listParameters, traces);
  }
  formats::ParameterSchema Schema() const override { return formats::SchemaOf<Model>(std::string(ProgramKey())); }
  std::string EditOfKey(std::string_view key) const override {
    if (const auto* field = engine::FindByKey(Model::Fields(), key)) return std::string(field->edit);
    for (const auto& field : Model::PlotNumberFields()) {
      if (field.key == key) return std::string(field.edit);
    }
    throw std::logic_error("no edit for the key " + std::string(key));
  }
  void SetIntakePending() override { program_->IntakePending = true; }
  const engine::SpectrumTable& Table() const override { return program_->Spectrum; }
  std::vector<std::pair<std::string, std::string>> ParameterTexts() const override {
    std::vector<std::pair<std::string, std::string>> texts;
    if (!program_->TableRun) return texts;
    const auto& run = *program_->TableRun;
    for (const auto& field : Model::Fields()) {
      texts.emplace_back(field.key, engine::ShortestValueText(run.values.*field.value));
    }
    texts.emplace_back("OBSERVE", engine::ObservationText(run.observation));
    return texts;
  }
  double NextPointCount() const override {
    const auto& p = program_->RunParameters;
    return std::trunc((p.FMAX - p.FMIN) / p.FINC) + 1;
  }

 private:
  static const engine::ParameterField<typename Model::Parameters>& Field(std::string_view edit) {
    const auto* field = engine::FindByEdit(Model::Fields(), edit);
    if (field == nullptr) throw std::logic_error("no parameter edit " + std::string(edit));
    return *field;
  }

  // Large (the system and the spectrum table), so it lives on the heap.
  std::unique_ptr<engine::Program<Model>> program_ = std::make_unique<engine::Program<Model>>();
};

}  // namespace app
