// The parts of the Python module cwnmr that its files share: the programs by
// name, the Python results, and the texts written from the models'
// descriptions (docstrings and the type stub).
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model.h"
#include "engine/run.h"
#include "programs/program.h"

namespace cwnmr_python {

namespace py = pybind11;

// The programs a script names, as cwnmr knows them.
std::span<const std::string_view> ProgramNames();
// The program of a name; cwnmr::UsageError for a name that is none.
const programs::Program& ProgramNamed(std::string_view name);

// A vector handed to NumPy without a copy: the array owns it.
py::array_t<double> ArrayOf(std::vector<double>&& values);

// The values of a run as a dict: the keys that exist for its structure, in
// the model's order; N as an int, groups of spins as their text ("123,45"),
// every other value a float. Fed back as keys, they give the same run.
py::dict ParametersOf(const engine::ParameterSet& values);

// One run's spectrum.
struct Spectrum {
  std::string model;
  py::array_t<double> frequency, intensity;
  py::dict parameters;
  std::string observe;         // the observation as --observe writes it: "default", "P11,P22", "SPIN2"
  py::object method;           // how polylex solved the points; None for the one way of duolex and trilex
  py::object error_estimate;   // polylex: the estimated error relative to the largest |signal|; else None
  py::object solver_report;    // polylex: the solver's full report line; else None
};
Spectrum SpectrumOf(std::string model, engine::RunResult&& result);

// One run of a scan: its value and its spectrum, or why it failed.
struct ScanRun {
  double value = 0;
  std::string value_text;
  py::object spectrum;  // a Spectrum, or None
  py::object failure;   // the run's message, or None
};

// A scan: every run, and the completed ones stacked where they share one sweep.
struct ScanResult {
  std::string model, key;
  py::array_t<double> values;  // every value, in the order given
  py::list runs;               // ScanRun, one per value
  py::object frequency;        // the sweep the completed runs share, or None when their sweeps differ
  py::object intensity;        // completed runs x points, or None
  py::array_t<double> completed;  // the values of the completed runs, the rows of intensity
};

struct FitResult {
  std::string model;
  py::dict values, errors;      // the varied keys, then "scale" and "baseline" (when fitted)
  py::list correlation_names;   // the rows and columns of correlation and covariance
  py::array_t<double> correlation, covariance;
  double rms = 0, start_rms = 0, noise = 0;
  int points = 0, evaluations = 0;
  bool explains_data = false, converged = false;
  py::object stopped;           // why the search stopped before it converged, or None
  py::array_t<double> frequency, measured, fitted;  // the points fitted (range applied)
  py::dict parameters;          // the start's values with the fitted ones put in
  std::string report;           // the text cwnmr fit prints
};

// A spectrum read from a file.
struct MeasuredSpectrum {
  py::array_t<double> frequency, intensity;  // Hz, in file order
  double sf = 0;                             // MHz; 0 when the file does not say
  std::string nucleus, note;
};

// A parameter file.
struct ParameterFile {
  std::string model;
  py::dict keys;   // the model's keys the file gives, as values (as ParametersOf)
  py::dict texts;  // every line's text as written, plot options included
  py::object observe, title, x_label, y_label;  // str, or None where the file leaves them out
};

// Registers the result classes.
void BindResults(py::module_& m);

// The docstring of a function that takes the models' keys: `head`, then each
// model's keys with their units, meanings and defaults.
std::string KeysDoc(std::string_view head);
// models(): every model's description as plain Python objects.
py::dict ModelsDescription();
// The text of the type stub cwnmr.pyi.
std::string StubText();

}  // namespace cwnmr_python
