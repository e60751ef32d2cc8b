/*
 * Converts between parameter files and the window's edit texts. FileSchema tells the shared parser
 * which keys are whole numbers, which are floats and which observation names exist.
 * ReadParameterFile parses a file and then checks N and OBSERVE. ApplyParameterSet copies a set
 * into the edits, ParameterSetOf gathers the edits back into a set for saving, and UserLabelsOf
 * lists the labels of an exported spectrum. Observations pass between the two sides as text
 * through ObservationTextOf and FileObservation.
 */
#include "models/polylex/files.h"

#include "formats/format_error.h"
#include "models/polylex/basis.h"

namespace polylex {

const formats::ParameterSchema& FileSchema() {
  // Built on the first call only, so every later call returns the same schema without rebuilding
  // the basis of kMaxSpins spins.
  static const formats::ParameterSchema schema = [] {
    formats::ParameterSchema s;
    s.program = std::string(kProgramName);
    for (const ParameterField& field : Fields()) {
      (field.kind == ParameterField::Kind::SpinCount ? s.intKeys : s.floatKeys).push_back(field.key);
    }
    for (const auto& field : PlotNumberFields()) s.intKeys.emplace_back(field.key);
    for (int spin = 1; spin <= kMaxSpins; ++spin) s.observationNames.push_back("SPIN" + std::to_string(spin));
    const Basis basis(kMaxSpins);
    for (int k = 1; k <= basis.Unknowns(); ++k) s.observationNames.push_back(basis.UnknownName(k));
    return s;
  }();
  return schema;
}

formats::ParameterSet ReadParameterFile(std::string_view content, std::string_view fileName) {
  formats::ParameterSet set = formats::ParseParameterFile(content, fileName, FileSchema());
  // Only InputError is converted here. A FormatError from the parser above is outside the try and
  // passes through unchanged. Every N key found is checked, and a file without N gets no check.
  try {
    for (const auto& [key, text] : set.values) {
      if (key == "N") SpinCountFromText(text);
    }
    if (set.observe) ParseObservation(ObservationTextOf(*set.observe));
  } catch (const InputError& error) {
    throw formats::FormatError(std::string(fileName) + ": " + error.what());
  }
  return set;
}

// Keys the set lacks keep their edit texts, and so does each plot text whose optional is empty.
void ApplyParameterSet(const formats::ParameterSet& set, TextInputs& inputs, PlotTexts& texts) {
  for (const auto& [key, text] : set.values) inputs.SetKey(key, text);
  if (set.title) texts.title = *set.title;
  if (set.xLabel) texts.xLabel = *set.xLabel;
  if (set.yLabel) texts.yLabel = *set.yLabel;
  if (set.observe) inputs.edits[std::string(kObserveEdit)] = ObservationTextOf(*set.observe);
}

formats::ParameterSet ParameterSetOf(const engine::RunInputs& inputs, const PlotTexts& texts) {
  formats::ParameterSet set;
  for (const ParameterField& field : Fields()) set.values.emplace_back(field.key, inputs.EditText(field.edit));
  for (const auto& field : PlotNumberFields()) {
    set.values.emplace_back(std::string(field.key), inputs.EditText(field.edit));
  }
  set.title = texts.title;
  set.xLabel = texts.xLabel;
  set.yLabel = texts.yLabel;
  set.observe = FileObservation(inputs.EditText(kObserveEdit));
  return set;
}

formats::ObservationChoice FileObservation(std::string_view observationText) {
  return engine::ParseObservation(observationText);
}

std::string ObservationTextOf(const formats::ObservationChoice& choice) { return engine::ObservationText(choice); }

std::vector<std::pair<std::string, std::string>> UserLabelsOf(const engine::RunInputs& inputs) {
  std::vector<std::pair<std::string, std::string>> labels{{"PROGRAM", std::string(kProgramName)}};
  // The first field's edit is read as the spin count, so with N = 3 a field whose SpinsNeeded is 4
  // or 5 is left out of the labels.
  const int N = SpinCountFromText(inputs.EditText(Fields().front().edit));
  for (const ParameterField& field : Fields()) {
    if (field.SpinsNeeded() <= N) labels.emplace_back(field.key, inputs.EditText(field.edit));
  }
  labels.emplace_back("OBSERVE", inputs.EditText(kObserveEdit));
  return labels;
}

}  // namespace polylex
