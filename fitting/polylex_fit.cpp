#include "fitting/polylex_fit.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

#include "models/polylex/sweep.h"

namespace fitting {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

using polylex::ParameterField;

// Shifts and couplings are free; a coupling among several may have either
// sign, and the fit tries the other one when it leaves more than the noise.
// Random fields, dipolar modulation fields, the RF field and the window are
// sizes (>= 0). Random-field correlations run from 0 to 1. The dipolar
// correlations are cross-correlations of two pair interactions sharing a
// nucleus, which the geometry can make negative (P2 of the angle between the
// pairs): -1 to 1. The scalar fields of the second kind carry the sign of
// each spin's coupling to the quadrupolar nucleus: the width of a coherence
// goes with (sum of Q times the change of m)^2, so their relative signs
// matter and they are free.
std::vector<ParameterRule> MakeRules() {
  std::vector<ParameterRule> rules;
  for (const ParameterField& field : polylex::Fields()) {
    const std::string_view key = field.key;
    if (field.kind == ParameterField::Kind::SpinCount || key == "FNORM" || key == "FMIN" || key == "FMAX" ||
        key == "FINC") {
      continue;
    }
    ParameterRule rule{key, Quantity::Frequency};
    if (key.starts_with("J")) {
      rule.trySign = true;
    } else if (key.starts_with("DN")) {
      rule = {key, Quantity::Fraction, -1, 1};
    } else if (key.starts_with("DP")) {
      rule = {key, Quantity::Amount, 0, kInfinity, 0.01};
    } else if (key.starts_with("F")) {
      rule = {key, Quantity::Amount, 0, kInfinity, 0.5};
    } else if (key.starts_with("Q")) {
      rule = {key, Quantity::Amount, -kInfinity, kInfinity, 0.1};
    } else if (key.starts_with("C")) {
      rule = {key, Quantity::Fraction, 0, 1};
    } else if (key == "RFF") {
      rule = {key, Quantity::Amount, 0, kInfinity, 0.1};
    } else if (key == "DV") {
      rule = {key, Quantity::Frequency, 0, kInfinity};
    }
    rules.push_back(rule);
  }
  return rules;
}

std::string KeyList(int N) {
  std::string list;
  for (const ParameterRule& rule : PolylexFitRules()) {
    if (polylex::KeyExists(rule.key, N)) list += (list.empty() ? "" : ", ") + std::string(rule.key);
  }
  return list;
}

}  // namespace

std::span<const ParameterRule> PolylexFitRules() {
  static const std::vector<ParameterRule> rules = MakeRules();
  return rules;
}

std::vector<FitParameter> PolylexFitParameters(const polylex::RunParameters& start,
                                               std::span<const std::string> vary) {
  polylex::CheckSpinCount(start.N);
  const auto rules = PolylexFitRules();
  std::vector<FitParameter> parameters;
  for (const std::string& key : vary) {
    const ParameterField* field = polylex::FindField(key);
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const ParameterRule& r) { return r.key == key; });
    if (field == nullptr) {
      throw VaryError("Unknown parameter \"" + key + "\" to vary; the parameters that can be fitted are " +
                      KeyList(start.N));
    }
    if (key == "FNORM") {
      throw VaryError("FNORM cannot be varied: the scale of the simulated spectrum is always fitted");
    }
    if (key == "N") throw VaryError("N cannot be varied: it is the number of spins");
    if (rule == rules.end()) {
      throw VaryError(key + " cannot be varied: the measured frequencies are the points of the simulation");
    }
    try {
      polylex::CheckKey(key, start.N);
    } catch (const polylex::InputError& error) {
      throw VaryError(std::string(error.what()) + ": it cannot be varied");
    }
    if (std::any_of(parameters.begin(), parameters.end(), [&](const FitParameter& p) { return p.key == key; })) {
      throw VaryError(key + " is listed twice among the parameters to vary");
    }
    parameters.push_back({key, field->caption, *rule, field->Value(start)});
  }
  return parameters;
}

FitResult FitPolylex(const polylex::RunParameters& start, const polylex::ObservationChoice& observation,
                     const MeasuredData& data, std::span<const std::string> vary, const FitOptions& options) {
  const std::vector<FitParameter> parameters = PolylexFitParameters(start, vary);
  std::vector<const ParameterField*> fields;
  for (const FitParameter& parameter : parameters) fields.push_back(polylex::FindField(parameter.key));
  polylex::CheckObservation(observation, start.N);

  // The first spectrum is confirmed by dense solves at a few points; the
  // trial values of the fit rely on the solver's error estimate, which
  // still turns to the Schur form where two lines come close to coalescing.
  auto checked = std::make_shared<std::atomic<bool>>(false);
  const int threads = options.threads;
  const SpectrumFunction spectrum = [=](std::span<const double> values, std::span<const double> x,
                                        double broadening) {
    polylex::RunParameters p = start;
    for (std::size_t k = 0; k < fields.size(); ++k) fields[k]->Value(p) = values[k];
    // The window adds 2 Pi DV to the decay rate of every coherence: each
    // line's half width grows by DV Hz, a Lorentzian convolution of the
    // spectrum below saturation.
    p.DV += broadening;
    polylex::SolverOptions solver;
    if (checked->exchange(true)) solver.checkPoints = 0;
    return polylex::Simulate(p, observation, x, solver, threads);
  };
  return FitParameters(parameters, spectrum, data, options);
}

polylex::RunParameters WithFittedValues(polylex::RunParameters start, const FitResult& result) {
  for (const FittedValue& fitted : result.parameters) {
    if (const ParameterField* field = polylex::FindField(fitted.key)) field->Value(start) = fitted.value;
  }
  return start;
}

}  // namespace fitting
