// The fit of any model's spectrum: the keys a fit may vary and their bounds
// follow from the model's description; every trial spectrum is one run of
// the engine at the measured frequencies.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/model.h"
#include "fitting/fit.h"

namespace fitting {

// A parameter's bounds and kind as the fit steps it.
ParameterRule RuleOf(const engine::Parameter& parameter);

// The keys a fit may vary for these values: the model's physics keys that
// exist for their structure, in the model's order.
std::vector<std::string> VariableKeys(const engine::ParameterSet& values);

// The varied parameters in the order of `vary`, with their start values.
// Throws VaryError for a key the model does not have (naming the keys that
// can vary), one that cannot vary (the scale, the sweep, the structure), one
// that does not exist for the structure, or one given twice.
std::vector<FitParameter> ResolveVary(const engine::ParameterSet& start, std::span<const std::string> vary);

// Fits the spectrum of `start`'s model and observation, from its values,
// with the keys in `vary` varied; FitOptions::threads spreads each trial
// spectrum's points. Broadening widens every line through the model's
// window key. Throws VaryError, engine::InputError for values the model
// refuses, FitError, FitCancelled.
FitResult FitSpectrum(const engine::ParameterSet& start, const MeasuredData& data, std::span<const std::string> vary,
                      const FitOptions& options);

// The trial spectra of a fit of `start`'s model: `start` with the values of
// the keys at `indices` (the model's) replaced, groups of equivalent spins
// following their leaders, every line widened by `broadening` (Hz) through
// the model's window key, simulated at x. `threads` spreads the points (0:
// every core). The first spectrum's solver choice is confirmed by dense
// solves at a few points; the trial values rely on the solver's error
// estimate, which still turns to a safer method where lines come close to
// coalescing.
class TrialSpectra {
 public:
  TrialSpectra(const engine::ParameterSet& start, std::vector<std::size_t> indices, int threads);
  // `run` is `start`, or a copy of it with further values of the caller's.
  std::vector<double> operator()(engine::ParameterSet run, std::span<const double> values, std::span<const double> x,
                                 double broadening) const;
  const engine::ParameterSet& Start() const { return start_; }

 private:
  engine::ParameterSet start_;
  std::vector<std::size_t> indices_;
  std::size_t widthIndex_;
  double perHalfWidth_;
  int threads_;
  std::shared_ptr<std::atomic<bool>> confirmed_ = std::make_shared<std::atomic<bool>>(false);
};

// The model's indices of the varied parameters' keys.
std::vector<std::size_t> IndicesOf(const engine::ParameterSet& start, std::span<const FitParameter> parameters);

// The start values with the fitted values put in.
engine::ParameterSet WithFittedValues(engine::ParameterSet start, const FitResult& result);

}  // namespace fitting
