// A program's edits, boxes and plot texts as cwnmr fills them: designed
// defaults, a parameter file, the command line; and the parameter file and
// JCAMP-DX labels written back from them.
#pragma once

#include <string>
#include <vector>

#include "display/plot_options.h"
#include "engine/observation.h"
#include "engine/plot_settings.h"
#include "formats/parameter_file.h"
#include "tools/command_line.h"

namespace cwnmr {

// The plot texts as the window starts with them, or as a file sets them.
struct PlotTexts {
  std::string title{display::kTitleForPlot}, xLabel{display::kXAxisLabel}, yLabel{display::kYAxisLabel};
};

// The text of the --params file, read whole and bounded.
inline std::string ReadParamsFile(const CommonOptions& line) {
  return formats::ReadFileWhole(line.paramsPath, formats::kParameterFileLimit);
}

// Applies --params under the command line's own KEY=VALUE and --observe.
// A bad file raises formats::FormatError naming the file, line and text.
template <class Model>
PlotTexts ApplyParams(CommandLine& line) {
  PlotTexts texts;
  if (line.paramsPath.empty()) return texts;
  const auto set = formats::ParseParameterFile(ReadParamsFile(line), line.paramsPath,
                                               formats::SchemaOf<Model>(line.program));
  auto& inputs = line.inputs;
  for (const auto& [key, text] : set.values) {
    std::string edit;
    if (const auto* field = engine::FindByKey(Model::Fields(), key)) edit = field->edit;
    for (const auto& plotField : Model::PlotNumberFields()) {
      if (plotField.key == key) edit = plotField.edit;
    }
    inputs.edits[edit] = text;
  }
  if (set.observe) {
    const engine::BoxObservation observe = engine::ToBoxObservation(*set.observe);
    inputs.boxes[std::string(engine::kDensityMatrixSelect)] = observe.densityMatrix;
    if (observe.densityMatrix) {
      for (const auto& box : Model::ObservationBoxes()) inputs.boxes[std::string(box.control)] = false;
      for (const auto& name : observe.boxes) {
        inputs.boxes[std::string(engine::FindBox(Model::ObservationBoxes(), name)->control)] = true;
      }
    }
  }
  if (set.title) texts.title = *set.title;
  if (set.xLabel) texts.xLabel = *set.xLabel;
  if (set.yLabel) texts.yLabel = *set.yLabel;
  // The command line has the last word.
  for (const auto& [edit, text] : line.givenEdits) inputs.edits[edit] = text;
  if (line.givenObservation) {
    inputs.boxes[std::string(engine::kDensityMatrixSelect)] = true;
    for (const auto& box : Model::ObservationBoxes()) inputs.boxes[std::string(box.control)] = false;
    for (const auto& control : *line.givenObservation) inputs.boxes[control] = true;
  }
  return texts;
}

// The parameter set of the edits and boxes as they stand: every key's text,
// the plot texts and the observation.
template <class Model>
formats::ParameterSet ParameterSetOf(const engine::RunInputs& inputs, const PlotTexts& texts) {
  formats::ParameterSet set;
  for (const auto& field : Model::Fields()) set.values.emplace_back(field.key, inputs.EditText(field.edit));
  for (const auto& field : Model::PlotNumberFields()) set.values.emplace_back(field.key, inputs.EditText(field.edit));
  set.title = texts.title;
  set.xLabel = texts.xLabel;
  set.yLabel = texts.yLabel;
  const engine::BoxObservation observation = engine::ObservationOf(Model::ObservationBoxes(), inputs);
  set.observe = engine::ToObservation(observation);
  return set;
}

// The program and its parameters as JCAMP-DX user labels (##$KEY=VALUE).
template <class Model>
std::vector<std::pair<std::string, std::string>> UserLabelsOf(const std::string& program,
                                                              const engine::RunInputs& inputs) {
  std::vector<std::pair<std::string, std::string>> labels{{"PROGRAM", program}};
  for (const auto& field : Model::Fields()) labels.emplace_back(field.key, inputs.EditText(field.edit));
  const engine::BoxObservation observation = engine::ObservationOf(Model::ObservationBoxes(), inputs);
  std::string observe = observation.densityMatrix ? "" : "default";
  for (const auto& box : observation.boxes) observe += (observe.empty() ? "" : ",") + box;
  labels.emplace_back("OBSERVE", observe.empty() ? "none" : observe);
  return labels;
}

}  // namespace cwnmr
