// Measured spectra for the fit tests: the model's own simulation with
// Gaussian noise from a fixed seed, and the two systems the fits recover.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/run.h"
#include "fitting/fit.h"
#include "fitting/spectrum_fit.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "tests/test_support.h"

namespace fit_testing {

// Points lo, lo + step, ... up to hi, the spectrum of `values` there and
// noise of standard deviation `noise` times its largest magnitude.
inline fitting::MeasuredData Measured(const engine::ParameterSet& values, double lo, double hi, double step,
                                      double noise, std::uint64_t seed) {
  fitting::MeasuredData data;
  for (int k = 0; lo + k * step <= hi + step / 2; ++k) data.x.push_back(lo + k * step);
  data.y = engine::Simulate(values, data.x, 1);
  double largest = 0;
  for (double v : data.y) largest = std::max(largest, std::abs(v));
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0, noise * largest);
  for (double& v : data.y) v += gauss(random);
  return data;
}

// An AB pair near coalescence: 6 Hz apart, J = 1.5 Hz, mean life 60 ms.
inline engine::ParameterSet ExchangingPair() {
  return testing_support::Values(duolex::TwoSpin(), {{"WO", "0.5"}, {"DELTA", "6"}, {"AJB", "1.5"}, {"RT", "0.06"}});
}
inline fitting::MeasuredData ExchangingPairMeasured(std::uint64_t seed = 4711) {
  return Measured(ExchangingPair(), -12, 12, 0.02, 0.01, seed);
}
// The start of its fit: RT and DELTA off, the rest the truth.
inline engine::ParameterSet ExchangingPairStart() {
  return testing_support::With(ExchangingPair(), {{"RT", "0.2"}, {"DELTA", "5"}});
}

// A strongly coupled ABC system (shift differences of the size of the
// couplings) with one negative coupling.
inline engine::ParameterSet StronglyCoupledTriple() {
  return testing_support::Values(trilex::ThreeSpin(), {{"VA", "610"},
                                                       {"VB", "617"},
                                                       {"VC", "625"},
                                                       {"JAB", "6.5"},
                                                       {"JAC", "-2.5"},
                                                       {"JBC", "8"}});
}
inline fitting::MeasuredData StronglyCoupledTripleMeasured(std::uint64_t seed = 90210) {
  return Measured(StronglyCoupledTriple(), 595, 640, 0.05, 0.01, seed);
}

// `values` with each key moved by its offset: a fit's start off the truth.
inline engine::ParameterSet Moved(engine::ParameterSet values,
                                  const std::vector<std::pair<std::string, double>>& offsets) {
  for (const auto& [key, offset] : offsets) values.Set(key, values[key] + offset);
  return values;
}

inline const fitting::FittedValue& Find(const fitting::FitResult& result, const std::string& key) {
  for (const auto& value : result.parameters) {
    if (value.key == key) return value;
  }
  throw std::runtime_error("no fitted value " + key);
}

}  // namespace fit_testing
