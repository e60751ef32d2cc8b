// The fit of any model's spectrum: the keys a fit may vary and their bounds
// follow from the model's description; every trial spectrum is one run of
// the engine at the measured frequencies.
#pragma once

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

// The start values with the fitted values put in.
engine::ParameterSet WithFittedValues(engine::ParameterSet start, const FitResult& result);

}  // namespace fitting
