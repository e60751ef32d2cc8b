#include "tools/run_values.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "display/plot_options.h"
#include "engine/conversions.h"
#include "engine/run.h"
#include "formats/format_error.h"
#include "formats/read_file.h"
#include "programs/program.h"
#include "tools/command_line_parts.h"

namespace cwnmr {
namespace {

double Converted(const engine::Parameter& parameter, const std::string& text) {
  try {
    return engine::ValueOfText(parameter, text);
  } catch (const engine::ConversionError& error) {
    throw engine::ConversionError(parameter.key + ": " + error.what(), parameter.key);
  }
}

std::int32_t ConvertedOption(const engine::PlotNumberField& option, const std::string& text) {
  try {
    return engine::TextToInt32(text);
  } catch (const engine::ConversionError& error) {
    throw engine::ConversionError(std::string(option.key) + ": " + error.what(), std::string(option.key));
  }
}

// The structures the runs of the command have: the one of its values, or
// each whole value within bounds of a scan through the structure (another
// value fails its own run).
std::vector<double> StructuresOf(const engine::ParameterSet& values, const engine::Parameter& structure,
                                 const CommandLine& line) {
  if (!line.scan || line.scan->key != structure.key) return {values[structure.key]};
  std::vector<double> structures;
  for (double value : engine::ScanValues(line.scan->from, line.scan->to, line.scan->count, line.scan->logarithmic)) {
    if (value == std::trunc(value) && value >= structure.lower && value <= structure.upper) structures.push_back(value);
  }
  return structures;
}

// A key that the command line names for a spin or pair of a structure
// without it is a mistake of the command, found before anything runs.
void CheckGivenKeysExist(const engine::ParameterSet& values, const engine::Parameter& structure,
                         const CommandLine& line) {
  const engine::Model& model = values.GetModel();
  for (const double count : StructuresOf(values, structure, line)) {
    engine::ParameterSet probe = values;
    probe.Set(structure.key, count);
    if (line.scan) {
      const engine::Parameter& scanned = *model.Find(line.scan->key);
      if (!probe.Exists(scanned)) {
        throw UsageError{engine::MissingKeyMessage(probe, scanned) + " (the scan runs over " +
                         WhatKeyNames(scanned.key) + " that the system does not have)"};
      }
    }
    for (const auto& [key, text] : line.givenTexts) {
      const engine::Parameter* parameter = model.Find(key);
      if (parameter != nullptr && !probe.Exists(*parameter)) {
        throw UsageError{engine::MissingKeyMessage(probe, *parameter) + " (" + key + "=" + text + " names " +
                         WhatKeyNames(key) + " that the system does not have)"};
      }
    }
  }
}

// The spectrometer frequency parameter (SF, MHz) of a model; nullptr for a
// model without one.
const engine::Parameter* FrequencyParameter(const engine::Model& model) {
  for (const engine::Parameter& parameter : model.Parameters()) {
    if (parameter.role == engine::Role::Axis) return &parameter;
  }
  return nullptr;
}

// The value of the spectrometer frequency among the texts; 0 for a model
// without one.
double SpectrometerFrequency(const engine::Model& model, const RunTexts& texts) {
  const engine::Parameter* parameter = FrequencyParameter(model);
  return parameter != nullptr ? Converted(*parameter, texts[parameter->key]) : 0;
}

// A frequency given with its unit ("V1=7.23ppm", "JAB=5Hz") as the text in
// Hz that an edit holds, so that a saved parameter file reads the same
// frequency back. ppm is a place on the axis (delta * SF); a coupling, a
// width or a step is a difference of frequencies, which is given in Hz. A
// text without a unit is left as given, and one that is no frequency text
// for its own conversion to name.
std::string HertzText(const engine::Model& model, const engine::Parameter& parameter, const std::string& text,
                      const RunTexts& texts, const FallbackFrequency& fallback) {
  engine::FrequencyText frequency;
  try {
    frequency = engine::ParseFrequencyText(text);
  } catch (const engine::ConversionError&) {
    return text;
  }
  if (!frequency.unitGiven) return text;
  if (frequency.unit == engine::FrequencyUnit::Ppm && !parameter.onAxis) {
    throw engine::ConversionError(parameter.key + ": " + PpmRefusal(model, parameter, text), parameter.key);
  }
  double sf = SpectrometerFrequency(model, texts);
  std::string missing;
  if (sf == 0 && frequency.unit == engine::FrequencyUnit::Ppm && fallback.read) {
    sf = fallback.read();
    if (!(sf > 0)) missing = "; " + fallback.source + " gives none (no ##.OBSERVE FREQUENCY)";
  }
  try {
    return engine::ShortestValueText(engine::FrequencyInHertz(frequency, text, sf));
  } catch (const engine::ConversionError& error) {
    throw engine::ConversionError(parameter.key + ": " + error.what() + missing, parameter.key);
  }
}

}  // namespace

void FollowLeaderTexts(const engine::Model& model, RunTexts& texts, std::span<const std::string> keep) {
  engine::ParameterSet structure(model);
  for (const engine::Parameter& parameter : model.Parameters()) {
    if (parameter.role == engine::Role::Structure) structure.Set(parameter.key, Converted(parameter, texts[parameter.key]));
  }
  for (const engine::Parameter& parameter : model.Parameters()) {
    if (std::find(keep.begin(), keep.end(), parameter.key) != keep.end()) continue;
    if (const engine::Parameter* leader = model.Leader(structure, parameter)) texts[parameter.key] = texts[leader->key];
  }
}

const std::string& RunTexts::operator[](std::string_view key) const {
  for (const auto& [name, text] : keys) {
    if (name == key) return text;
  }
  throw std::logic_error("no text for the key " + std::string(key));
}

std::string& RunTexts::operator[](std::string_view key) {
  return const_cast<std::string&>(std::as_const(*this)[key]);
}

RunTexts GatherTexts(const CommandLine& line, const FallbackFrequency& fallback) {
  const engine::Model& model = line.program->model();
  RunTexts texts{{},
                 std::string(display::kTitleForPlot),
                 std::string(display::kXAxisLabel),
                 std::string(display::kYAxisLabel),
                 {}};
  for (const engine::Parameter& parameter : model.Parameters()) texts.keys.emplace_back(parameter.key, parameter.defaultText);
  for (const auto& option : PlotOptions()) texts.keys.emplace_back(option.key, option.defaultText);

  std::vector<std::string> given;
  if (!line.paramsPath.empty()) {
    const formats::ParameterSet file =
        formats::ParseParameterFile(formats::ReadFileWhole(line.paramsPath, formats::kParameterFileLimit),
                                    line.paramsPath, formats::SchemaOf(model));
    for (const auto& [key, text] : file.values) {
      given.push_back(key);
      // The file's reader checks that each text is a number; a structure
      // must be one that the model has, which the file names as well.
      if (const engine::Parameter* parameter = model.Find(key); parameter != nullptr && parameter->role == engine::Role::Structure) {
        try {
          engine::ValueOfText(*parameter, text);
        } catch (const engine::InputError& error) {
          throw formats::FormatError(line.paramsPath + ": " + error.what());
        }
      }
      texts[key] = text;
    }
    if (file.title) texts.title = *file.title;
    if (file.xLabel) texts.xLabel = *file.xLabel;
    if (file.yLabel) texts.yLabel = *file.yLabel;
    if (file.observe) texts.observation = *file.observe;
  }
  // The command line has the last word.
  for (const auto& [key, text] : line.givenTexts) texts[key] = text;
  for (const auto& [key, text] : line.givenTexts) given.push_back(key);
  // Frequencies typed with a unit, once the spectrometer frequency is known;
  // then the members of a group of equivalent spins take their group's
  // text, in Hz.
  for (const auto& [key, text] : line.givenTexts) {
    const engine::Parameter* parameter = model.Find(key);
    if (parameter != nullptr && parameter->quantity == engine::Quantity::Frequency && texts[key] == text) {
      texts[key] = HertzText(model, *parameter, text, texts, fallback);
    }
  }
  FollowLeaderTexts(model, texts, given);
  if (line.observation) texts.observation = *line.observation;
  return texts;
}

double TakeMeasuredFrequency(const engine::Model& model, RunTexts& texts, double measured, std::string_view source) {
  const engine::Parameter* parameter = FrequencyParameter(model);
  if (parameter == nullptr) return 0;
  const double given = Converted(*parameter, texts[parameter->key]);
  if (given == 0 && measured > 0) {
    texts[parameter->key] = engine::ShortestValueText(measured);
    return measured;
  }
  // The run's own frequency stands: the shifts typed in ppm were read at it.
  // A field that differs from the one the spectrum was measured at is a
  // choice the user may mean (a spectrum at another field) or a slip; the
  // pictures and files are right for the run either way, so it is said, not
  // refused.
  if (given > 0 && measured > 0 && given != measured) {
    std::cerr << "cwnmr: warning: " << parameter->key << " = " << engine::ShortestValueText(given)
              << " MHz differs from the " << engine::ShortestValueText(measured) << " MHz that " << source
              << " was measured at; ppm is read at " << parameter->key << " = " << engine::ShortestValueText(given)
              << " and the measured spectrum is laid on the axis by its frequencies in Hz\n";
  }
  return given;
}

RunValues ValuesOf(const RunTexts& texts, const CommandLine& line) {
  const engine::Model& model = line.program->model();
  RunValues run{engine::ParameterSet(model), {}};
  engine::ParameterSet& values = run.values;
  values.observation = texts.observation;
  // The structure first: which keys exist depends on it.
  if (const engine::Parameter* structure = StructureOf(model)) {
    values.Set(structure->key, Converted(*structure, texts[structure->key]));
    CheckGivenKeysExist(values, *structure, line);
  }
  const auto parameters = model.Parameters();
  for (std::size_t i = 0; i < parameters.size(); ++i) values.At(i) = Converted(parameters[i], texts[parameters[i].key]);
  for (const auto& option : PlotOptions()) {
    run.plot.*option.value = ConvertedOption(option, texts[option.key]);
  }
  run.plot.Title = texts.title;
  run.plot.XLabel = texts.xLabel;
  run.plot.YLabel = texts.yLabel;
  run.plot.Normalise = line.pictures.normalise;
  return run;
}

formats::ParameterSet ParameterFileOf(const RunTexts& texts) {
  formats::ParameterSet file;
  file.values = texts.keys;
  file.title = texts.title;
  file.xLabel = texts.xLabel;
  file.yLabel = texts.yLabel;
  file.observe = texts.observation;
  return file;
}

}  // namespace cwnmr
