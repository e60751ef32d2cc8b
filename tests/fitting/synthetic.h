// Measured spectra for the fit tests: the program's own simulation with
// Gaussian noise from a fixed seed, and the two systems the fits recover.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/conversions.h"
#include "engine/simulation.h"
#include "fitting/fit.h"
#include "models/three_spin.h"
#include "models/two_spin.h"

namespace fit_testing {

// The values of the window's default texts.
template <class Model>
typename Model::Parameters Defaults() {
  typename Model::Parameters p{};
  for (const auto& field : Model::Fields()) p.*field.value = engine::TextToFloat(field.defaultText);
  return p;
}

// Points lo, lo + step, ... up to hi, the spectrum there and noise of
// standard deviation `noise` times its largest magnitude.
template <class Model>
fitting::MeasuredData Measured(const typename Model::Parameters& p, double lo, double hi, double step, double noise,
                               std::uint64_t seed, const engine::BoxObservation& observation = {}) {
  fitting::MeasuredData data;
  for (int k = 0; lo + k * step <= hi + step / 2; ++k) data.x.push_back(lo + k * step);
  data.y = engine::Simulate<Model>(p, observation, data.x, engine::SweepOptions{1});
  double largest = 0;
  for (double v : data.y) largest = std::max(largest, std::abs(v));
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0, noise * largest);
  for (double& v : data.y) v += gauss(random);
  return data;
}

// An AB pair near coalescence: 6 Hz apart, J = 1.5 Hz, mean life 60 ms.
inline duolex::RunParameters ExchangingPair() {
  auto p = Defaults<duolex::TwoSpinModel>();
  p.WO = 0.5;
  p.DELTA = 6;
  p.AJB = 1.5;
  p.RT = 0.06;
  return p;
}
inline fitting::MeasuredData ExchangingPairMeasured(std::uint64_t seed = 4711) {
  return Measured<duolex::TwoSpinModel>(ExchangingPair(), -12, 12, 0.02, 0.01, seed);
}

// A strongly coupled ABC system (shift differences of the size of the
// couplings) with one negative coupling.
inline trilex::RunParameters StronglyCoupledTriple() {
  auto p = Defaults<trilex::ThreeSpinModel>();
  p.VA = 610;
  p.VB = 617;
  p.VC = 625;
  p.JAB = 6.5;
  p.JAC = -2.5;
  p.JBC = 8;
  return p;
}
inline fitting::MeasuredData StronglyCoupledTripleMeasured(std::uint64_t seed = 90210) {
  return Measured<trilex::ThreeSpinModel>(StronglyCoupledTriple(), 595, 640, 0.05, 0.01, seed);
}

inline const fitting::FittedValue& Find(const fitting::FitResult& result, const std::string& key) {
  for (const auto& value : result.parameters) {
    if (value.key == key) return value;
  }
  throw std::runtime_error("no fitted value " + key);
}

}  // namespace fit_testing
