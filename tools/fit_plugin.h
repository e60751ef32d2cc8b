// The fit of cwnmr lives in the plug-in "cwnmr-fit.so" with Ceres Solver, so
// that a run that computes a spectrum does not load it. Its one entry fits
// any program's model: cwnmr hands it the start values (their model and
// observation are the fit's) and takes back the result and its report.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <vector>

#include "display/eyring_plot.h"
#include "engine/model.h"
#include "fitting/fit.h"
#include "fitting/series_fit.h"

namespace cwnmr {

struct FitCall {
  const engine::ParameterSet* start = nullptr;
  std::span<const std::string> vary;
  // The measured spectrum, read once the keys to vary have been checked; it
  // settles the options that depend on the file (a range in ppm, read at
  // the file's spectrometer frequency) in the options it is given.
  std::function<fitting::MeasuredData(fitting::FitOptions&)> measured;
  fitting::FitOptions options;
};

struct FitAnswer {
  std::optional<fitting::FitResult> result;
  std::string report;  // the result as fitting::FormatFitReport words it
  // What stopped the fit: a fitting::VaryError for keys that cannot be
  // varied, or any other error of the run, the file or the fit.
  std::exception_ptr error;
};

// `cwnmr fit PROGRAM --series LIST --eyring KEY`: the activation
// parameters of a temperature series.
struct SeriesCall {
  const engine::ParameterSet* start = nullptr;
  std::span<const std::string> vary;
  std::string rateKey;
  double enthalpyStart = 50, entropyStart = 0;
  // The spectra with their temperatures, read once the keys have been
  // checked; they settle the windows of the fit in the options given.
  std::function<std::vector<fitting::SeriesSpectrum>(fitting::FitOptions&)> spectra;
  fitting::FitOptions options;  // its progress is that of each fit of the series
};

struct SeriesAnswer {
  std::optional<fitting::SeriesResult> result;
  std::string report;           // as fitting::FormatSeriesReport words it
  display::EyringPlot eyring;   // the rates of the separate fits and the line of the global one
  std::string eyringTitle;      // "Eyring plot: DH = 59.79 ± 0.14 kJ/mol, DS = -15.77 ± 0.42 J/(mol K)"
  std::exception_ptr error;     // as FitAnswer's
};

}  // namespace cwnmr

extern "C" void cwnmr_fit(const cwnmr::FitCall& call, cwnmr::FitAnswer& answer) noexcept;
extern "C" void cwnmr_fit_series(const cwnmr::SeriesCall& call, cwnmr::SeriesAnswer& answer) noexcept;
