// The main window of both programs. FormShell builds the window from the
// layout and the model's tables and holds every handler; TForm1<Model> adds
// the program state of one model and lets the handlers reach it.
#pragma once

#include <QMainWindow>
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
#include "app/plot_window.h"
#include "display/canvas.h"
#include "display/plot_options.h"
#include "display/program_plot.h"
#include "engine/observation.h"
#include "engine/parameters.h"
#include "engine/plot_settings.h"
#include "engine/program.h"
#include "engine/run_io.h"

namespace platform {
class Edit;
class CheckBox;
class Printing;
class PrintDialog;
}  // namespace platform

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

// How a number edit's text reached its handler.
enum class EditEvent {
  Change,  // a keystroke: a text on its way to a number ("-", "1e") waits for the next one
  Exit,    // the focus left the edit: a text that is not a number is reported, once per text
  Enter,   // Return in the edit, or a command of the Run menu: a bad text is reported every time
};

class FormShell : public QMainWindow, public engine::RunInputs {
 public:
  FormShell(const FormLayout& layout, const std::vector<ParameterControl>& parameters,
            std::span<const engine::ObservationBox> boxes, std::span<const engine::PlotNumberField> plotNumbers);
  ~FormShell() override;

  // The run's view of the controls.
  std::string EditText(std::string_view edit) const override;
  bool IsChecked(std::string_view checkBox) const override;

  // The plot window, shown by Plot; its paints draw this window's plot.
  void SetPlotWindow(TForm2* plotWindow);

  // Handlers.
  void ParameterEditChange(std::string_view edit, EditEvent event);  // VAtChange and the others: edit name + "Change"
  void PlotTextChange(const display::PlotTextOption& option);  // PltTitleChange, PltXlabelChange, PltYlabelChange
  // PenSizetChange, FONTTITLEtChange, FONTAXIStChange, FONTSCALEtChange and,
  // three-spin, XoffsettChange, YoffsettChange.
  void PlotNumberChange(const engine::PlotNumberField& field, EditEvent event);
  void CalculateClick();
  void PlotButtonClick();
  void PrintButtonClick();
  void SpecDumpCheckBoxClick();
  void Exit1Click();
  void About1Click();
  void Help2Click();

 protected:
  virtual void ParameterEditChanged(std::string_view edit, std::string_view text) = 0;
  virtual double ParameterValue(std::string_view edit) const = 0;
  virtual void RunCalculate(const engine::RunInputs& inputs, engine::MessageSink& messages) = 0;
  virtual bool Calculated() const = 0;
  virtual bool IntakePending() const = 0;
  virtual engine::PlotSettings& PlotOptions() = 0;
  virtual void DrawWindowPlot(display::Canvas& window) = 0;
  virtual void DrawPrintedPage(display::Canvas& page, bool normalise, bool listParameters) = 0;
  // The designed texts of the title and axis-label edits count as their
  // first change, so the first plot carries the captions the user sees.
  void TakeDesignedPlotTexts();
  void DeleteControls();

 private:
  // An edit that holds a number of the run: a parameter or a numeric plot
  // option. Its handler stores the text; a text that is not a number leaves
  // the value in use and marks the edit.
  struct NumberEntry {
    platform::Edit* edit = nullptr;
    std::string caption;       // of its label, for messages
    bool integer = false;      // a whole number (plot options) or a float (parameters)
    bool handled = false;      // has an update handler (the two-spin offsets have none)
    bool storesOnExit = false;  // its update handler is bound to the exit event
    std::function<void(std::string_view)> store;  // the update handler's work; throws ConversionError
    std::function<std::string()> valueInUse;      // as the next run would use it, after the first run
    std::optional<std::string> reported;          // the text whose error has been shown
  };

  QWidget* Sheet(Tab tab) const { return sheets_[static_cast<int>(tab)]; }
  void AddParameter(const ParameterControl& parameter);
  void AddControl(const ControlPlace& control, std::span<const engine::PlotNumberField> plotNumbers);
  void AddMenus();
  void BindPlotOption(platform::Edit* edit, std::span<const engine::PlotNumberField> plotNumbers);
  NumberEntry& AddNumberEntry(platform::Edit* edit, std::string_view caption, bool integer);
  void OrderTabsByRows(QWidget* tabBar);
  platform::Printing& Printing();

  NumberEntry& Entry(std::string_view edit);
  void NumberEdited(NumberEntry& entry, EditEvent event);
  void Convert(const NumberEntry& entry, std::string_view text) const;
  bool HoldsNumber(const NumberEntry& entry, std::string_view text) const;
  [[noreturn]] void Reject(NumberEntry& entry, const std::string& message);
  // A command from the keyboard or the menu leaves the focused edit first, as
  // a click on a button does; a text there that is not a number raises its
  // error, and the command does not run.
  void LeaveFocusedEdit();

  const FormLayout& layout_;
  QWidget* sheets_[5] = {};
  std::map<std::string, platform::Edit*, std::less<>> edits_;
  std::map<std::string, platform::CheckBox*, std::less<>> checkBoxes_;
  std::map<std::string, NumberEntry, std::less<>> numberEntries_;  // nodes stay put: handlers hold references
  TForm2* plotWindow_ = nullptr;
  std::unique_ptr<platform::PrintDialog> PrintDialog1_;  // made at the first Print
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

template <class Model>
class TForm1 final : public FormShell {
 public:
  explicit TForm1(const FormLayout& layout)
      : FormShell(layout, ParameterControls<Model>(layout), Model::ObservationBoxes(), Model::PlotNumberFields()) {
    TakeDesignedPlotTexts();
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
  double ParameterValue(std::string_view edit) const override {
    const auto* field = engine::FindByEdit(Model::Fields(), edit);
    if (field == nullptr) throw std::logic_error("no parameter edit " + std::string(edit));
    return program_->RunParameters.*field->value;
  }
  void RunCalculate(const engine::RunInputs& inputs, engine::MessageSink& messages) override {
    program_->CalculateClick(inputs, messages);
  }
  bool Calculated() const override { return program_->Calculated; }
  bool IntakePending() const override { return program_->IntakePending; }
  engine::PlotSettings& PlotOptions() override { return program_->Plot; }
  void DrawWindowPlot(display::Canvas& window) override { display::DrawWindowPlot(window, *program_); }
  void DrawPrintedPage(display::Canvas& page, bool normalise, bool listParameters) override {
    display::DrawPrintedPage(page, *program_, normalise, listParameters);
  }

 private:
  // Large (the system and the spectrum table), so it lives on the heap.
  std::unique_ptr<engine::Program<Model>> program_ = std::make_unique<engine::Program<Model>>();
};

}  // namespace app
