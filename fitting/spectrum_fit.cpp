/*
 * Turns a list of keys to vary into checked fit parameters, builds the trial-spectrum function the
 * generic fitter calls, and writes fitted values back into a parameter set. ResolveVary checks
 * each key against the model before anything is simulated. TrialSpectra then copies the start
 * values for each trial, puts the trial values in, lets followers take their leaders' values,
 * widens the lines and runs the engine. Copies of one TrialSpectra share one flag, so solver
 * confirmation happens on the first simulation only. FitSpectrum chains these steps, and
 * WithFittedValues applies a FitResult afterwards.
 */
#include "fitting/spectrum_fit.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "engine/run.h"
#include "engine/sweep.h"

namespace fitting {
namespace {

Quantity QuantityOf(engine::Quantity quantity) {
  switch (quantity) {
    case engine::Quantity::Frequency: return Quantity::Frequency;
    case engine::Quantity::Lifetime: return Quantity::Lifetime;
    case engine::Quantity::Rate: return Quantity::Rate;
    case engine::Quantity::Fraction: return Quantity::Fraction;
    // Any engine quantity not listed here is stepped as a plain amount.
    default: return Quantity::Amount;
  }
}

std::string KeyList(const engine::ParameterSet& values) {
  std::string list;
  // Builds a comma-separated list for error messages; it is empty when the values have no variable
  // key.
  for (const std::string& key : VariableKeys(values)) list += (list.empty() ? "" : ", ") + key;
  return list;
}

}  // namespace

ParameterRule RuleOf(const engine::Parameter& parameter) {
  return {parameter.key, QuantityOf(parameter.quantity), parameter.lower, parameter.upper, parameter.typical,
          parameter.trySign};
}

std::vector<std::string> VariableKeys(const engine::ParameterSet& values) {
  std::vector<std::string> keys;
  for (const engine::Parameter& parameter : values.GetModel().Parameters()) {
    // A parameter with a leader is left out, because it takes its leader's value and cannot move
    // on its own.
    if (parameter.Varies() && values.Exists(parameter) && values.GetModel().Leader(values, parameter) == nullptr) {
      keys.push_back(parameter.key);
    }
  }
  return keys;
}

std::vector<FitParameter> ResolveVary(const engine::ParameterSet& start, std::span<const std::string> vary) {
  const engine::Model& model = start.GetModel();
  std::vector<FitParameter> parameters;
  // Each key faces the checks in this order: unknown key, role, existence for the structure,
  // leader, duplicate. The message therefore names the first check that fails.
  for (const std::string& key : vary) {
    const engine::Parameter* parameter = model.Find(key);
    if (parameter == nullptr) {
      throw VaryError("Unknown parameter \"" + key + "\" to vary; the parameters that can be fitted are " +
                      KeyList(start));
    }
    switch (parameter->role) {
      case engine::Role::Scale:
        throw VaryError(key + " cannot be varied: the scale of the simulated spectrum is always fitted");
      case engine::Role::Sweep:
        throw VaryError(key + " cannot be varied: the measured frequencies are the points of the simulation");
      case engine::Role::Structure:
        throw VaryError(key + " cannot be varied: it is the " + parameter->meaning);
      case engine::Role::Axis:
        throw VaryError(key + " cannot be varied: it only converts the frequency axis to ppm");
      default:
        break;
    }
    if (!start.Exists(*parameter)) throw VaryError(engine::MissingKeyMessage(start, *parameter) + ": it cannot be varied");
    if (const engine::Parameter* leader = model.Leader(start, *parameter)) {
      throw VaryError(key + " cannot be varied: it takes the value of " + leader->key +
                      " (a group of equivalent spins); vary " + leader->key);
    }
    if (std::any_of(parameters.begin(), parameters.end(), [&](const FitParameter& p) { return p.key == key; })) {
      throw VaryError(key + " is listed twice among the parameters to vary");
    }
    // A key that follows another and has no value of its own starts from the
    // value it takes (site B's V1B from V1).
    parameters.push_back({key, parameter->meaning, RuleOf(*parameter), engine::ValueInUse(start, *parameter)});
  }
  return parameters;
}

std::vector<std::size_t> IndicesOf(const engine::ParameterSet& start, std::span<const FitParameter> parameters) {
  std::vector<std::size_t> indices;
  for (const FitParameter& parameter : parameters) {
    // The keys come from ResolveVary, which has already found each one in the model.
    indices.push_back(static_cast<std::size_t>(start.GetModel().IndexOf(parameter.key)));
  }
  return indices;
}

TrialSpectra::TrialSpectra(const engine::ParameterSet& start, std::vector<std::size_t> indices, int threads)
    : start_(start), indices_(std::move(indices)), threads_(threads) {
  const engine::Model::LineWidth width = start.GetModel().Width();
  // The width key's index is looked up once here, so every trial can widen its lines without
  // another search.
  widthIndex_ = static_cast<std::size_t>(start.GetModel().IndexOf(width.key));
  perHalfWidth_ = width.perHalfWidth;
}

std::vector<double> TrialSpectra::operator()(engine::ParameterSet run, std::span<const double> values,
                                             std::span<const double> x, double broadening) const {
  // values[k] belongs to the k-th varied parameter, the same order as indices_.
  for (std::size_t k = 0; k < indices_.size(); ++k) run.At(indices_[k]) = values[k];
  // Followers are updated after the varied values are set, so they take the trial values rather
  // than the start values.
  engine::FollowLeaders(run);
  // The broadening in Hz, times perHalfWidth, is added to the width key: a broadening of 2 with
  // perHalfWidth 0.5 adds 1.
  run.At(widthIndex_) += perHalfWidth_ * broadening;
  engine::SolveOptions solve;
  // exchange returns false only to the first caller across all copies sharing the flag, so only
  // the first spectrum requests confirmation.
  solve.confirm = !confirmed_->exchange(true);
  // A difference of a Jacobian runs on a thread of the fit's loop: its
  // sweep stays there, even where the model lives in a module whose pool
  // does not know of that loop.
  return engine::Simulate(run, x, engine::InsideParallelLoop() ? 1 : threads_, solve);
}

FitResult FitSpectrum(const engine::ParameterSet& start, const MeasuredData& data, std::span<const std::string> vary,
                      const FitOptions& options) {
  const std::vector<FitParameter> parameters = ResolveVary(start, vary);
  start.GetModel().Check(start);
  const TrialSpectra trial(start, IndicesOf(start, parameters), options.threads);
  // The lambda holds a copy of trial; that copy shares confirmed_ with the original through the
  // shared_ptr.
  const SpectrumFunction spectrum = [trial](std::span<const double> values, std::span<const double> x,
                                            double broadening) { return trial(trial.Start(), values, x, broadening); };
  return FitParameters(parameters, spectrum, data, options);
}

engine::ParameterSet WithFittedValues(engine::ParameterSet start, const FitResult& result) {
  for (const FittedValue& fitted : result.parameters) {
    // Result keys the model does not have are skipped rather than set.
    if (start.GetModel().Find(fitted.key) != nullptr) start.Set(fitted.key, fitted.value);
  }
  // Leaders may have changed, so their followers are brought back in line before the values are
  // returned.
  engine::FollowLeaders(start);
  return start;
}

}  // namespace fitting
