// What the module says about the models, from their descriptions: the
// docstrings' key lists, models(), and the type stub cwnmr.pyi (written at
// build time by the module itself), so that no list of keys is kept by hand.
#include <cmath>
#include <string>

#include "engine/model.h"
#include "python/module.h"

namespace cwnmr_python {
namespace {

// The model of a program, without what running it sets up.
const engine::Model& DescribedModel(std::string_view name) {
  // Any name other than "duolex" or "trilex" gives polylex's model, so an unknown name is not
  // reported here. Every caller in this file passes names from ProgramNames().
  if (name == "duolex") return programs::Duolex().model();
  if (name == "trilex") return programs::Trilex().model();
  return programs::Polylex().model();
}

// The text models() reports for a role. Past the switch, a value outside the listed enumerators
// gives "".
std::string_view RoleName(engine::Role role) {
  switch (role) {
    case engine::Role::Physics: return "physics";
    case engine::Role::Scale: return "scale";
    case engine::Role::Sweep: return "sweep";
    case engine::Role::Structure: return "structure";
    case engine::Role::Axis: return "axis";
  }
  return "";
}

// The text models() reports for a quantity, with "" for a value outside the listed enumerators.
std::string_view QuantityName(engine::Quantity quantity) {
  switch (quantity) {
    case engine::Quantity::Frequency: return "frequency";
    case engine::Quantity::Lifetime: return "lifetime";
    case engine::Quantity::Rate: return "rate";
    case engine::Quantity::Fraction: return "fraction";
    case engine::Quantity::Amount: return "amount";
    case engine::Quantity::Count: return "count";
    case engine::Quantity::Groups: return "groups";
    case engine::Quantity::Permutation: return "permutation";
  }
  return "";
}

// The value a key's default text gives.
py::object DefaultValue(const engine::Parameter& parameter) {
  // Groups, permutations and keys that follow another key keep their default text as a str,
  // unconverted.
  if (parameter.quantity == engine::Quantity::Groups || parameter.quantity == engine::Quantity::Permutation ||
      !parameter.follows.empty()) {
    return py::str(parameter.defaultText);
  }
  // Other defaults are parsed from their text. Counts become int and the rest float, the types
  // ParametersOf uses for the same quantities.
  const double value = engine::ValueOfText(parameter, parameter.defaultText);
  if (parameter.quantity == engine::Quantity::Count) return py::int_(static_cast<long long>(value));
  return py::float_(value);
}

// An infinite bound means there is no limit and becomes None. An upper bound of +inf gives None,
// while a lower bound of 0 gives 0.0.
py::object Bound(double value) { return std::isinf(value) ? py::object(py::none()) : py::float_(value); }

// "VA (Hz, default 610.0): chemical shift of spin A"
std::string KeyLine(const engine::Parameter& parameter) {
  // With an empty unit the line reads "KEY (default ...): meaning", with no unit part.
  std::string line = parameter.key + " (";
  if (!parameter.unit.empty()) line += parameter.unit + ", ";
  // An empty default is shown as "" so the line does not read "default )".
  line += "default " + (parameter.defaultText.empty() ? std::string("\"\"") : parameter.defaultText) + "): " +
          parameter.meaning;
  if (parameter.onAxis) line += "; a place on the axis, also in ppm (\"7.23ppm\")";
  // Added only when the key needs a structure of at least that N, where structureNeeded is greater
  // than 0.
  if (parameter.structureNeeded > 0) line += "; N >= " + std::to_string(parameter.structureNeeded);
  return line;
}

// A Python string literal of a text.
std::string Quoted(std::string_view text) {
  // Only double quotes and backslashes get a backslash before them. Every other character is
  // copied unchanged.
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

// One section per program in ProgramNames() order, headed by the name, with each KeyLine indented
// four spaces beneath it.
std::string KeysDoc(std::string_view head) {
  std::string doc(head);
  doc += "\n\nThe keys of each model (unit, default: meaning):\n";
  for (std::string_view name : ProgramNames()) {
    doc += "\n" + std::string(name) + ":\n";
    for (const engine::Parameter& parameter : DescribedModel(name).Parameters()) doc += "    " + KeyLine(parameter) + "\n";
  }
  return doc;
}

// Builds name -> {"parameters": {key: entry}, "observes_one_spin": bool}. Entries are inserted in
// the model's order, so iterating the dict follows it.
py::dict ModelsDescription() {
  py::dict models;
  for (std::string_view name : ProgramNames()) {
    const engine::Model& model = DescribedModel(name);
    py::dict parameters;
    for (const engine::Parameter& parameter : model.Parameters()) {
      py::dict entry;
      entry["unit"] = parameter.unit;
      entry["meaning"] = parameter.meaning;
      entry["default"] = DefaultValue(parameter);
      entry["default_text"] = parameter.defaultText;
      entry["lower"] = Bound(parameter.lower);
      entry["upper"] = Bound(parameter.upper);
      entry["role"] = RoleName(parameter.role);
      entry["quantity"] = QuantityName(parameter.quantity);
      // Whether the key may be varied in a fit, as the parameter's Varies() decides.
      entry["fittable"] = parameter.Varies();
      entry["on_axis"] = parameter.onAxis;
      // None when the key places no requirement on N, that is when structureNeeded is 0 or less.
      entry["needs_n"] = parameter.structureNeeded > 0 ? py::object(py::int_(parameter.structureNeeded))
                                                       : py::object(py::none());
      parameters[py::str(parameter.key)] = entry;
    }
    py::dict description;
    description["parameters"] = parameters;
    description["observes_one_spin"] = model.ObservesOneSpin();
    models[py::str(std::string(name))] = description;
  }
  return models;
}

std::string StubText() {
  // The fixed part holds the result classes and the functions whose signatures do not depend on
  // the models. The per-model overloads are appended after it.
  std::string stub = R"(# The type stub of the module cwnmr, written by the module from its models'
# descriptions when it is built.
from typing import Literal, Mapping, Optional, Sequence, Union, overload

import numpy as np
import numpy.typing as npt

Array = npt.NDArray[np.float64]
Value = Union[float, str]
Names = Union[str, Sequence[str]]

class Spectrum:
    model: str
    frequency: Array
    intensity: Array
    parameters: dict[str, Union[float, int, str]]
    observe: str
    method: Optional[str]
    error_estimate: Optional[float]
    solver_report: Optional[str]

class ScanRun:
    value: float
    value_text: str
    spectrum: Optional[Spectrum]
    failure: Optional[str]

class ScanResult:
    model: str
    key: str
    values: Array
    runs: list[ScanRun]
    frequency: Optional[Array]
    intensity: Optional[Array]
    completed: Array

class FitResult:
    model: str
    values: dict[str, float]
    errors: dict[str, Optional[float]]
    correlation_names: list[str]
    correlation: Array
    covariance: Array
    rms: float
    start_rms: float
    noise: float
    points: int
    evaluations: int
    explains_data: bool
    converged: bool
    stopped: Optional[str]
    frequency: Array
    measured: Array
    fitted: Array
    parameters: dict[str, Union[float, int, str]]
    report: str

class MeasuredSpectrum:
    frequency: Array
    intensity: Array
    sf: float
    nucleus: str
    note: str

class ParameterFile:
    model: str
    keys: dict[str, Union[float, int, str]]
    texts: dict[str, str]
    observe: Optional[str]
    title: Optional[str]
    x_label: Optional[str]
    y_label: Optional[str]

def models() -> dict[str, dict]: ...
def read_spectrum(path: str, *, column: Optional[int] = ...) -> MeasuredSpectrum: ...
def write_spectrum(path: str, x: npt.ArrayLike, y: npt.ArrayLike, *, format: Optional[Literal["csv", "jcamp"]] = ...,
                   title: Optional[str] = ..., sf: float = ..., nucleus: str = ...) -> None: ...
def read_parameters(path: str, *, model: Optional[str] = ...) -> ParameterFile: ...
def fit(model: str, frequency: npt.ArrayLike, intensity: npt.ArrayLike, vary: Names, *,
        start: Optional[Mapping[str, Value]] = ..., baseline: bool = ..., range: object = ..., local: bool = ...,
        max_time: Optional[float] = ..., max_evaluations: Optional[int] = ..., observe: Optional[Names] = ...,
        threads: Optional[int] = ..., params: Optional[str] = ...) -> FitResult: ...
)";
  // Each key becomes a keyword argument with default "...", prefixed by ", " so the text can
  // follow the fixed options directly.
  const auto keys = [](const engine::Model& model) {
    std::string text;
    for (const engine::Parameter& parameter : model.Parameters()) text += ", " + parameter.key + ": Value = ...";
    return text;
  };
  // A docstring of the KeyLine lines, each indented four spaces to sit inside the def.
  const auto doc = [](const engine::Model& model) {
    std::string text = "    \"\"\"";
    for (const engine::Parameter& parameter : model.Parameters()) {
      std::string line = KeyLine(parameter);
      // Doubles each backslash so the docstring reads as written. The step of 2 skips the pair
      // just written, so "a\b" becomes "a\\b" without looping.
      for (std::size_t at = 0; (at = line.find("\\", at)) != std::string::npos; at += 2) line.replace(at, 1, "\\\\");
      text += "\n    " + line;
    }
    return text + "\n    \"\"\"\n";
  };
  // Options that simulate and scan share, placed before each model's own keys.
  constexpr std::string_view kOptions =
      "observe: Optional[Names] = ..., threads: Optional[int] = ..., exact: bool = ..., params: Optional[str] = ...";
  // One @overload per program with a Literal model name, so a type checker offers only that
  // model's keys.
  for (std::string_view name : ProgramNames()) {
    const engine::Model& model = DescribedModel(name);
    stub += "\n@overload\ndef simulate(model: Literal[" + Quoted(name) + "], *, " + std::string(kOptions) +
            keys(model) + ") -> Spectrum:\n" + doc(model);
  }
  for (std::string_view name : ProgramNames()) {
    const engine::Model& model = DescribedModel(name);
    stub += "\n@overload\ndef scan(model: Literal[" + Quoted(name) +
            "], key: str, values: Union[npt.ArrayLike, str], *, " + std::string(kOptions) + keys(model) +
            ") -> ScanResult:\n" + doc(model);
  }
  // write_parameters takes the model's keys, then collects any further keyword as a plot option
  // typed int.
  for (std::string_view name : ProgramNames()) {
    const engine::Model& model = DescribedModel(name);
    stub += "\n@overload\ndef write_parameters(path: str, model: Literal[" + Quoted(name) +
            "], *, observe: Optional[Names] = ..., title: Optional[str] = ..., x_label: Optional[str] = ..., "
            "y_label: Optional[str] = ..." +
            keys(model) + ", **plot_options: int) -> None:\n" + doc(model);
  }
  return stub;
}

}  // namespace cwnmr_python
