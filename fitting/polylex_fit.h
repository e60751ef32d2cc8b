// The fit of the N-spin program: which keys may vary, within which bounds,
// and its spectrum at the measured frequencies.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "fitting/fit.h"
#include "models/polylex/observation.h"
#include "models/polylex/parameters.h"

namespace fitting {

// Every key that a fit may vary, for N = 5; a smaller N has those of its
// spins and pairs. N, FNORM (the fitted scale) and the sweep (the measured
// points) are not among them.
std::span<const ParameterRule> PolylexFitRules();

// The varied parameters of a fit from `start`, in the order of `vary`.
// Throws VaryError for a key that is no parameter, one that cannot vary, one
// that does not exist for the start's N (naming the N it needs) or one given
// twice.
std::vector<FitParameter> PolylexFitParameters(const polylex::RunParameters& start,
                                               std::span<const std::string> vary);

// Fits the N-spin spectrum from `start` with the keys in `vary` varied, the
// observation as given. Every spectrum is one build of the system and its
// solver, its points spread over options.threads threads. Throws VaryError
// for a key that is no parameter, one that cannot vary, one that does not
// exist for the start's N or one given twice (PolylexFitParameters);
// InputError for an observation that N does not have; FitError and
// FitCancelled as FitParameters does.
FitResult FitPolylex(const polylex::RunParameters& start, const polylex::ObservationChoice& observation,
                     const MeasuredData& data, std::span<const std::string> vary, const FitOptions& options);

// The start parameters with the fitted values put in.
polylex::RunParameters WithFittedValues(polylex::RunParameters start, const FitResult& result);

}  // namespace fitting
