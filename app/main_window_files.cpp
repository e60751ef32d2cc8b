// The main window's files: parameter files in and out, the last spectrum
// out as CSV or JCAMP-DX, a measured spectrum in, laid over the plot.
#include <QAction>
#include <algorithm>
#include <string>

#include "app/main_window.h"
#include "app/user_guide.h"
#include "app/window_files.h"
#include "engine/errors.h"
#include "formats/formats.h"
#include "platform/controls.h"
#include "platform/dialogs.h"

namespace app {
namespace {

constexpr const char* kDoCalculateFirst = "Do CALCULATE first";

}  // namespace

QString FormShell::ProgramName() const { return platform::ToQString(layout_.program); }

std::vector<display::Trace> FormShell::FurtherTraces() const {
  std::vector<display::Trace> traces;
  if (measured_) traces.push_back({measured_->x, measured_->y, display::kMeasuredColour, measured_->name, true});
  if (fitted_) traces.push_back({fitted_->x, fitted_->y, display::kResidualColour, "fit", true, true});
  return traces;
}

void FormShell::EnableMeasuredCommands() {
  for (const char* name : {"ClearMeasured1", "Fit1"}) {
    if (const auto it = actions_.find(name); it != actions_.end()) it->second->setEnabled(measured_.has_value());
  }
}

// The file's values go into the edits, boxes and plot options as if typed;
// the next Calculate reads them all. A file with any fault is refused whole.
void FormShell::OpenParametersClick() {
  const auto file = OpenParameterFile(this, ProgramName());
  if (!file) return;
  const formats::ParameterSet set = formats::ParseParameterFile(file->content, file->name, Schema());

  for (const auto& [key, text] : set.values) edits_.at(EditOfKey(key))->setText(platform::ToQString(text));
  const std::pair<const std::optional<std::string>&, const display::PlotTextOption&> texts[] = {
      {set.title, display::PlotTextOptions()[0]},
      {set.xLabel, display::PlotTextOptions()[1]},
      {set.yLabel, display::PlotTextOptions()[2]},
  };
  for (const auto& [text, option] : texts) {
    if (text) edits_.at(std::string(option.edit))->setText(platform::ToQString(*text));
  }
  if (set.observe) {
    checkBoxes_.at(std::string(engine::kDensityMatrixSelect))->setChecked(set.observe->densityMatrix);
    if (set.observe->densityMatrix) {
      for (const std::string& name : Schema().observationNames) {
        const bool ticked = std::find(set.observe->boxes.begin(), set.observe->boxes.end(), name) !=
                            set.observe->boxes.end();
        checkBoxes_.at(name + "CheckBox")->setChecked(ticked);
      }
    }
  }
  SetIntakePending();
}

void FormShell::SaveParametersClick() {
  const formats::ParameterSchema schema = Schema();
  formats::ParameterSet set;
  for (const auto& keys : {schema.floatKeys, schema.intKeys}) {
    for (const std::string& key : keys) set.values.emplace_back(key, EditText(EditOfKey(key)));
  }
  set.title = EditText(display::PlotTextOptions()[0].edit);
  set.xLabel = EditText(display::PlotTextOptions()[1].edit);
  set.yLabel = EditText(display::PlotTextOptions()[2].edit);
  formats::ObservationChoice observation{IsChecked(engine::kDensityMatrixSelect), {}};
  if (observation.densityMatrix) {
    for (const std::string& name : schema.observationNames) {
      if (IsChecked(name + "CheckBox")) observation.boxes.push_back(name);
    }
  }
  set.observe = observation;
  // A text that is not a number cannot go into the file: the error names it.
  SaveParameterFile(this, ProgramName(), formats::FormatParameterFile(schema, set));
}

// The last run's table, as CSV or JCAMP-DX by the file's extension or, for
// another one, by the type chosen in the dialog.
void FormShell::ExportSpectrumClick() {
  const engine::SpectrumTable& table = Table();
  if (!Calculated() || table.PointCount < 0) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  ExportSpectrum(this, ProgramName(), table, PlotOptions().Title, [this] {
    std::vector<std::pair<std::string, std::string>> labels{{"PROGRAM", std::string(layout_.program)}};
    for (const auto& label : ParameterTexts()) labels.push_back(label);
    return labels;
  });
}

// A measured spectrum replaces the one shown before only when it has been
// read in full; a file with more than two columns asks which is the signal.
void FormShell::OpenMeasuredClick() {
  auto file = OpenMeasuredFile(this, ProgramName());
  if (!file) return;
  formats::MeasuredSpectrum& spectrum = file->spectrum;
  measured_ = Measured{std::move(spectrum.x), std::move(spectrum.y), file->name};
  EnableMeasuredCommands();
  if (plotWindow_ != nullptr) plotWindow_->update();
  if (!spectrum.note.empty()) platform::CurrentDialogs().ShowMessage(file->name + ": " + spectrum.note);
}

void FormShell::ClearMeasuredClick() {
  measured_.reset();
  fitted_.reset();
  EnableMeasuredCommands();
  if (plotWindow_ != nullptr) plotWindow_->update();
}

void FormShell::UserGuideClick() { ShowUserGuide(this); }

}  // namespace app
