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

#include "engine/model.h"
#include "fitting/fit.h"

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

}  // namespace cwnmr

extern "C" void cwnmr_fit(const cwnmr::FitCall& call, cwnmr::FitAnswer& answer) noexcept;
