// Shared pieces of the N-spin tests: a general parameter set, its run
// through the engine and its solver by a chosen method, relabelling, the
// largest |value|.
#pragma once

#include <algorithm>
#include <cmath>
#include <exception>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/model.h"
#include "engine/run.h"
#include "models/polylex/description.h"
#include "models/polylex/observation.h"
#include "models/polylex/parameters.h"
#include "models/polylex/solver.h"
#include "models/polylex/sweep.h"

namespace polylex_support {

using polylex::PairIndex;
using polylex::RunParameters;

// The model's default values (N = 4) as run parameters.
inline RunParameters Defaults() { return polylex::RunParametersOf(engine::ParameterSet(polylex::NSpin())); }

// Different shifts, couplings of both signs, correlated random fields,
// dipolar modulation with cross-correlation and scalar relaxation, all
// different per spin and pair. Lines are about 0.1 Hz wide.
inline RunParameters GeneralParameters(int N) {
  RunParameters p = Defaults();
  p.N = N;
  const double V[5] = {604.5, 611.0, 622.3, 640.7, 652.1};
  const double F[5] = {0.35, 0.5, 0.42, 0.3, 0.45};
  const double Q[5] = {0.12, -0.08, 0.2, 0.05, 0.1};
  const double DN[5] = {0.4, -0.3, 0.6, 0.2, 0.5};
  // 12 13 14 15 23 24 25 34 35 45
  const double J[10] = {6.8, -3.1, 1.2, 0.4, 9.5, -2.6, 0.8, 7.7, 1.9, 5.3};
  const double C[10] = {0.3, -0.2, 0.5, 0.1, 0.4, 0.25, -0.35, 0.6, 0.15, 0.2};
  const double DP[10] = {0.2, 0.1, 0.15, 0.05, 0.25, 0.12, 0.08, 0.3, 0.1, 0.18};
  std::copy(V, V + 5, p.V);
  std::copy(F, F + 5, p.F);
  std::copy(Q, Q + 5, p.Q);
  std::copy(DN, DN + 5, p.DN);
  for (int x = 1, k = 0; x <= 5; ++x) {
    for (int y = x + 1; y <= 5; ++y, ++k) {
      p.J[PairIndex(x, y)] = J[k];
      p.C[PairIndex(x, y)] = C[k];
      p.DP[PairIndex(x, y)] = DP[k];
    }
  }
  p.RFF = 0.3;
  p.DV = 0.02;
  p.FMIN = 590;
  p.FMAX = 670;
  p.FINC = 0.1;
  return p;
}

// Spin x of p becomes spin order[x - 1] of the result.
inline RunParameters Relabelled(const RunParameters& p, const std::vector<int>& order) {
  RunParameters r = p;
  for (int x = 1; x <= p.N; ++x) {
    const int X = order[x - 1];
    r.V[X - 1] = p.V[x - 1];
    r.F[X - 1] = p.F[x - 1];
    r.Q[X - 1] = p.Q[x - 1];
    r.DN[X - 1] = p.DN[x - 1];
    for (int y = x + 1; y <= p.N; ++y) {
      const int Y = order[y - 1];
      const int from = PairIndex(x, y), to = PairIndex(std::min(X, Y), std::max(X, Y));
      r.J[to] = p.J[from];
      r.C[to] = p.C[from];
      r.DP[to] = p.DP[from];
    }
  }
  return r;
}

inline double LargestMagnitude(std::span<const double> values) {
  double largest = 0;
  for (double v : values) largest = std::max(largest, std::fabs(v));
  return largest;
}

// The largest |a - b| relative to the largest |b|.
inline double RelativeDeviation(std::span<const double> a, std::span<const double> b) {
  double deviation = 0;
  for (std::size_t k = 0; k < a.size(); ++k) deviation = std::max(deviation, std::fabs(a[k] - b[k]));
  return deviation / LargestMagnitude(b);
}

// The parameter set of run parameters: what polylex::RunParametersOf reads
// back, observing as `observation` says.
inline engine::ParameterSet ValuesOf(const RunParameters& p, engine::Observation observation = {}) {
  engine::ParameterSet values(polylex::NSpin());
  values.Set("N", p.N);
  RunParameters copy = p;
  for (const engine::Parameter& parameter : polylex::NSpin().Parameters()) {
    if (const double* value = polylex::ValueOf(copy, parameter.key)) values.Set(parameter.key, *value);
  }
  for (const auto& [key, permutation] : {std::pair{"XPERM", p.XPERM}, std::pair{"MAP", p.MAP}}) {
    values.Set(key, engine::ValueOfText(*polylex::NSpin().Find(key), engine::PermutationText(permutation)));
  }
  values.Set("SITES", p.SITES);
  values.observation = std::move(observation);
  return values;
}

// The frequencies of the run's sweep, as the engine places them.
inline std::vector<double> SweepPoints(const RunParameters& p) {
  const engine::ParameterSet values = ValuesOf(p);
  return values.GetModel().SweepFrequencies(values, engine::CountPoints(values));
}

// One run of the engine; the dense solve at every point when `exact`.
inline engine::RunResult Run(const RunParameters& p, const engine::Observation& observation = {},
                             bool exact = false) {
  engine::RunResult result = engine::Run(ValuesOf(p, observation), {0, {exact, true}});
  if (!result.Completed()) std::rethrow_exception(result.fault);
  return result;
}

inline engine::Observation SpinObserved(int spin) { return {engine::Observation::Kind::Spin, spin, {}}; }

// Every population, for a check of the trace.
inline engine::Observation AllPopulations(int N) {
  engine::Observation observation{engine::Observation::Kind::Elements, 0, {}};
  for (int level = 1; level <= (1 << N); ++level) {
    const std::string number = std::to_string(level);
    observation.elements.push_back(std::string("P").append(number).append(number));
  }
  return observation;
}

inline polylex::SolverOptions Forced(polylex::Method method) {
  polylex::SolverOptions options;
  options.method = method;
  return options;
}

// A run's model and system with the default observation, and its solver by
// any method.
struct Prepared {
  explicit Prepared(const RunParameters& p) : model(p), system(model.Build()) {
    polylex::WriteObservation(system, polylex::DefaultObservation(model));
  }
  polylex::SweepSolver Solver(std::span<const double> frequencies,
                              polylex::Method method = polylex::Method::Automatic) const {
    return polylex::SweepSolver(model, system, frequencies, Forced(method));
  }
  polylex::Model model;
  polylex::LiouvilleSystem system;
};

}  // namespace polylex_support
