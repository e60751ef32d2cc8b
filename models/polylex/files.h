// Parameter files of the N-spin program and the labels of its exported
// spectra.
//
//   # polylex parameters, version 2
//   N = 4
//   FNORM = 1.0
//   V1 = 610.0
//   ...            every key of all five spins and ten pairs
//   PENSIZE = 2
//   ...
//   TITLE = Title for Plot
//   OBSERVE = default
//   # end
//
// A file is the state of the window, not a run: it holds the values of the
// spins and pairs beyond its N too, as the window keeps them when N changes,
// so that a file saved with N = 3 and opened with N raised to 5 brings back
// the fourth and fifth spin as they were. A file may also leave keys out;
// they keep their texts. N is a whole number from 2 to 5. OBSERVE is
// "default", "none", "SPIN2" (the transverse magnetisation of spin 2) or a
// list of element names "P12Im,P13Im,P11".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/run_io.h"
#include "formats/parameter_file.h"
#include "models/polylex/program.h"

namespace polylex {

inline constexpr std::string_view kProgramName = "polylex";

// The texts of the three plot-text edits.
struct PlotTexts {
  std::string title, xLabel, yLabel;
};

// N and the plot options as whole numbers, every other parameter as a
// float, the observation names SPIN1 ... SPIN5 and the elements of five spins
// (those of fewer spins are among them).
const formats::ParameterSchema& FileSchema();

// Parses a parameter file and checks what the parser cannot: N from 2 to 5,
// SPINx alone in OBSERVE. Every fault throws formats::FormatError naming the
// file; nothing partial is returned.
formats::ParameterSet ReadParameterFile(std::string_view content, std::string_view fileName);

// The set's texts into the edits of `inputs` and into `texts`.
void ApplyParameterSet(const formats::ParameterSet& set, TextInputs& inputs, PlotTexts& texts);

// Every key's text as the edits hold it, the plot texts and the observation.
formats::ParameterSet ParameterSetOf(const engine::RunInputs& inputs, const PlotTexts& texts);

// The observation text of the window ("SPIN2") and the file's choice.
formats::ObservationChoice FileObservation(std::string_view observationText);
std::string ObservationTextOf(const formats::ObservationChoice& choice);

// JCAMP-DX labels of a spectrum: PROGRAM, then N and every parameter that
// exists for it as its edit holds it, then OBSERVE.
std::vector<std::pair<std::string, std::string>> UserLabelsOf(const engine::RunInputs& inputs);

}  // namespace polylex
