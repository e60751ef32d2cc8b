// The fit of one program's model: resolves the keys to vary against the
// model's parameter table and its bounds, and simulates through
// engine::Simulate. Included only by the binding of each model
// (two_spin_fit.cpp, three_spin_fit.cpp), which instantiates it.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/simulation.h"
#include "fitting/fit.h"

namespace fitting {

// Each binding defines, for its model, before instantiating:
//   static std::span<const ParameterRule> Rules();   the keys that may vary
//   static constexpr std::string_view kWidthKey;     a width added to every line
//   static constexpr double kWidthPerHalfWidth;      its change per Hz of Lorentzian half width
template <class Model>
struct ModelRules;

template <class Model>
std::span<const ParameterRule> FitRules() {
  return ModelRules<Model>::Rules();
}

namespace detail {

inline std::string KeyList(std::span<const ParameterRule> rules) {
  std::string list;
  for (const auto& rule : rules) list += (list.empty() ? "" : ", ") + std::string(rule.key);
  return list;
}

// The fitted parameters for `vary`, in its order, with their start values.
template <class Model>
std::vector<FitParameter> ResolveVaryList(const typename Model::Parameters& start, std::span<const std::string> vary) {
  const auto rules = FitRules<Model>();
  std::vector<FitParameter> parameters;
  for (const std::string& key : vary) {
    const auto* field = engine::FindByKey(Model::Fields(), key);
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const ParameterRule& r) { return r.key == key; });
    if (field == nullptr) {
      throw VaryError("Unknown parameter \"" + key + "\" to vary; the parameters that can be fitted are " +
                      KeyList(rules));
    }
    if (key == "FNORM") {
      throw VaryError("FNORM cannot be varied: the scale of the simulated spectrum is always fitted");
    }
    if (rule == rules.end()) {
      throw VaryError(key + " cannot be varied: the measured frequencies are the points of the simulation");
    }
    if (std::any_of(parameters.begin(), parameters.end(), [&](const FitParameter& p) { return p.key == key; })) {
      throw VaryError(key + " is listed twice among the parameters to vary");
    }
    parameters.push_back({key, std::string(field->caption), *rule, start.*field->value});
  }
  return parameters;
}

}  // namespace detail

template <class Model>
FitResult FitSpectrum(const typename Model::Parameters& start, const engine::BoxObservation& observation,
                      const MeasuredData& data, std::span<const std::string> vary, const FitOptions& options) {
  using Parameters = typename Model::Parameters;
  const std::vector<FitParameter> parameters = detail::ResolveVaryList<Model>(start, vary);
  std::vector<double Parameters::*> members;
  for (const auto& parameter : parameters) members.push_back(engine::FindByKey(Model::Fields(), parameter.key)->value);
  double Parameters::*const width = engine::FindByKey(Model::Fields(), ModelRules<Model>::kWidthKey)->value;
  const engine::SweepOptions sweep{options.threads};
  const SpectrumFunction spectrum = [&](std::span<const double> values, std::span<const double> x,
                                        double broadening) {
    Parameters run = start;
    for (std::size_t k = 0; k < members.size(); ++k) run.*members[k] = values[k];
    run.*width += ModelRules<Model>::kWidthPerHalfWidth * broadening;
    return engine::Simulate<Model>(run, observation, x, sweep);
  };
  return FitParameters(parameters, spectrum, data, options);
}

}  // namespace fitting
