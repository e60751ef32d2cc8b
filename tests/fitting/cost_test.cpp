// The residuals of one stage and their Jacobian by numerical differences, on
// a spectrum whose derivatives are known: one Lorentzian line of centre V,
// its height scaled by 1 + P^2 with P a fraction bounded to [0, 1].
#include "fitting/cost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/errors.h"
#include "engine/sweep.h"

namespace {

using fitting::detail::Simulator;
using fitting::detail::StageData;
using fitting::detail::StageResiduals;

constexpr double kHalfWidth = 0.5;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double Line(double x, double centre) {
  const double d = x - centre;
  return kHalfWidth * kHalfWidth / (d * d + kHalfWidth * kHalfWidth);
}
double LineSlope(double x, double centre) {  // d Line / d centre
  const double d = x - centre, q = d * d + kHalfWidth * kHalfWidth;
  return 2 * kHalfWidth * kHalfWidth * d / (q * q);
}

const std::vector<fitting::FitParameter> kParameters{
    {"V", "Shift", {"V", fitting::Quantity::Frequency}, 0},
    {"P", "Share", {"P", fitting::Quantity::Fraction, 0, 1}, 0},
};

struct Evaluation {
  bool ok = false;
  std::vector<double> residuals;
  std::vector<std::vector<double>> jacobian;  // V, P, scale, baseline
};

TEST(FitCost, JacobianByDifferencesInsideAndAtTheBounds) {
  StageData data;
  for (int k = -100; k <= 100; ++k) data.x.push_back(0.05 * k);
  data.measured.assign(data.x.size(), 0.1);
  data.mass.assign(data.x.size(), 1.0);
  const double scale = 2, baseline = 0.25;

  const struct {
    const char* what;
    double V, P;
    double refuseAbove;  // the run refuses a centre above this
  } cases[] = {
      {"inside the bounds", 0.3, 0.5, kInfinity},
      {"P on its upper bound: backward", 0.3, 1, kInfinity},
      {"P on its lower bound: forward", 0.3, 0, kInfinity},
      {"the run refuses V + h: backward", 0.3, 0.5, 0.3},
  };
  for (const auto& c : cases) {
    const fitting::FitOptions options;
    const fitting::SpectrumFunction spectrum = [&](std::span<const double> values, std::span<const double> x,
                                                   double) {
      if (values[0] > c.refuseAbove) throw engine::ArithmeticError(engine::kOverflow);
      std::vector<double> y;
      for (double xi : x) y.push_back((1 + values[1] * values[1]) * Line(xi, values[0]));
      return y;
    };
    Simulator simulator(kParameters, spectrum, options);
    const StageResiduals residuals(kParameters, data, 0.05, true, simulator);

    Evaluation e;
    const std::size_t n = data.x.size();
    e.residuals.resize(n);
    e.jacobian.assign(4, std::vector<double>(n));
    const double theta[2] = {c.V, c.P};
    const double* blocks[4] = {&theta[0], &theta[1], &scale, &baseline};
    double* jacobians[4] = {e.jacobian[0].data(), e.jacobian[1].data(), e.jacobian[2].data(), e.jacobian[3].data()};
    ASSERT_TRUE(residuals.Evaluate(blocks, e.residuals.data(), jacobians)) << c.what;

    double worstV = 0, worstP = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double x = data.x[i], height = 1 + c.P * c.P, line = Line(x, c.V);
      EXPECT_EQ(e.residuals[i], scale * (height * line) + baseline * 1.0 - 0.1) << c.what;
      // The scale and baseline columns are exact: the spectrum and the mass.
      EXPECT_EQ(e.jacobian[2][i], height * line) << c.what;
      EXPECT_EQ(e.jacobian[3][i], 1.0) << c.what;
      worstV = std::max(worstV, std::abs(e.jacobian[0][i] - scale * height * LineSlope(x, c.V)));
      worstP = std::max(worstP, std::abs(e.jacobian[1][i] - scale * 2 * c.P * line));
    }
    // A difference of first order leaves h |f''| / 2: up to 8e-4 for V (a
    // step of 1e-3 of the spacing; the steepest slope is about 5) and 2e-5
    // for P; a step ten times as large leaves ten times that, a wrong side
    // far more.
    EXPECT_LT(worstV, 2e-3) << c.what;
    EXPECT_LT(worstP, 5e-5) << c.what;
    EXPECT_EQ(simulator.Failed(), c.refuseAbove < kInfinity ? 1 : 0) << c.what;

    // The spectrum at the point itself is simulated once: a second
    // evaluation there costs no sweep.
    const int evaluations = simulator.Evaluations();
    ASSERT_TRUE(residuals.Evaluate(blocks, e.residuals.data(), jacobians)) << c.what;
    EXPECT_EQ(simulator.Evaluations(), evaluations) << c.what;
  }
}

// A secant Jacobian costs no sweep and maps the step taken to the change of
// the spectrum (the secant condition, which a wrong sign or weight breaks);
// only a Jacobian of differences is handed on, and a stage that takes one
// over gives it without a sweep, to the bit.
TEST(FitCost, SecantJacobianAndOneHandedOn) {
  const fitting::FitOptions options;
  const fitting::SpectrumFunction spectrum = [](std::span<const double> values, std::span<const double> x, double) {
    std::vector<double> y;
    for (double xi : x) y.push_back((1 + values[1] * values[1]) * Line(xi, values[0]));
    return y;
  };
  StageData data;
  for (int k = -100; k <= 100; ++k) data.x.push_back(0.05 * k);
  data.measured.assign(data.x.size(), 0.1);
  data.mass.assign(data.x.size(), 1.0);
  const std::size_t n = data.x.size();
  Simulator simulator(kParameters, spectrum, options);
  StageResiduals residuals(kParameters, data, 0.05, false, simulator);
  residuals.UseSecant(true);

  const double scale = 1;
  std::vector<std::vector<double>> jacobian(3, std::vector<double>(n));
  std::vector<double> r(n);
  double* jacobians[3] = {jacobian[0].data(), jacobian[1].data(), jacobian[2].data()};
  const auto evaluate = [&](const double (&theta)[2]) {
    const double* blocks[3] = {&theta[0], &theta[1], &scale};
    return residuals.Evaluate(blocks, r.data(), jacobians);
  };
  const double first[2] = {0.3, 0.5}, second[2] = {0.32, 0.45};
  ASSERT_TRUE(evaluate(first));
  const std::vector<std::vector<double>> before = jacobian;
  const auto differences = residuals.DerivativesAt(first);
  ASSERT_TRUE(differences);
  const std::vector<double> spectrumBefore(r.begin(), r.end());  // scale 1, no baseline: I - 0.1

  const int evaluations = simulator.Evaluations();
  ASSERT_TRUE(evaluate(second));
  EXPECT_EQ(simulator.Evaluations(), evaluations + 1);  // the spectrum there, no differences
  double worst = 0, moved = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double change = r[i] - spectrumBefore[i];
    const double mapped = jacobian[0][i] * (second[0] - first[0]) + jacobian[1][i] * (second[1] - first[1]);
    worst = std::max(worst, std::abs(mapped - change));
    moved = std::max(moved, std::abs(jacobian[0][i] - before[0][i]));
  }
  EXPECT_LT(worst, 1e-12);
  EXPECT_GT(moved, 1e-3);
  EXPECT_FALSE(residuals.DerivativesAt(second));

  // Off again: differences at the new values.
  residuals.UseSecant(false);
  ASSERT_TRUE(evaluate(second));
  EXPECT_EQ(simulator.Evaluations(), evaluations + 3);
  EXPECT_TRUE(residuals.DerivativesAt(second));

  // Handed on to another stage on the same points.
  StageResiduals next(kParameters, data, 0.05, false, simulator);
  next.Adopt(first, *differences);
  std::vector<std::vector<double>> again(3, std::vector<double>(n));
  double* againColumns[3] = {again[0].data(), again[1].data(), again[2].data()};
  const double* blocks[3] = {&first[0], &first[1], &scale};
  const int beforeNext = simulator.Evaluations();
  ASSERT_TRUE(next.Evaluate(blocks, r.data(), againColumns));
  EXPECT_LE(simulator.Evaluations(), beforeNext + 1);  // at most the spectrum itself
  EXPECT_EQ(again[0], before[0]);
  EXPECT_EQ(again[1], before[1]);
}

// A point the run refuses is no residual at all: Ceres rejects the step.
TEST(FitCost, APointTheRunRefusesHasNoResiduals) {
  const fitting::FitOptions options;
  const fitting::SpectrumFunction refuse = [](std::span<const double>, std::span<const double>,
                                              double) -> std::vector<double> {
    throw engine::ArithmeticError(engine::kOverflow);
  };
  Simulator simulator(kParameters, refuse, options);
  StageData data{0, {0, 1, 2}, {0, 0, 0}, {1, 1, 1}, 1};
  const StageResiduals residuals(kParameters, data, 1, false, simulator);
  const double theta[2] = {0, 0.5}, scale = 1;
  const double* blocks[3] = {&theta[0], &theta[1], &scale};
  double r[3];
  EXPECT_FALSE(residuals.Evaluate(blocks, r, nullptr));
  EXPECT_EQ(simulator.LastFailure(), engine::kOverflow);
}

// The point a stage stands on is asked for again after a rejected trial
// (the residuals at the end) and by a stage on the same points that starts
// there: it costs no sweep then, and is the same spectrum.
TEST(FitCost, APointAskedForAgainCostsNoSweep) {
  const fitting::FitOptions options;
  const fitting::SpectrumFunction spectrum = [](std::span<const double> values, std::span<const double> x, double) {
    std::vector<double> y;
    for (double xi : x) y.push_back((1 + values[1]) * Line(xi, values[0]));
    return y;
  };
  Simulator simulator(kParameters, spectrum, options);
  StageData data{0, {-1, -0.5, 0, 0.5, 1}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, 1};
  const StageResiduals residuals(kParameters, data, 0.5, false, simulator);
  const double solution[2] = {0.1, 0.5}, trial[2] = {0.2, 0.5}, scale = 1;
  double r[5], again[5], jacobian[3][5];
  double* jacobians[3] = {jacobian[0], jacobian[1], jacobian[2]};
  const double* atSolution[3] = {&solution[0], &solution[1], &scale};
  const double* atTrial[3] = {&trial[0], &trial[1], &scale};
  ASSERT_TRUE(residuals.Evaluate(atSolution, r, jacobians));
  const int evaluations = simulator.Evaluations();  // the point and a neighbour of each value
  ASSERT_TRUE(residuals.Evaluate(atTrial, again, nullptr));
  EXPECT_EQ(simulator.Evaluations(), evaluations + 1);
  ASSERT_TRUE(residuals.Evaluate(atSolution, again, nullptr));
  EXPECT_EQ(simulator.Evaluations(), evaluations + 1);
  EXPECT_TRUE(std::equal(r, r + 5, again));

  const StageResiduals nextStage(kParameters, data, 0.5, false, simulator);
  ASSERT_TRUE(nextStage.Evaluate(atSolution, again, nullptr));
  EXPECT_EQ(simulator.Evaluations(), evaluations + 1);
  // The same values at other points are simulated.
  StageData fewer = data;
  fewer.x.pop_back(), fewer.measured.pop_back(), fewer.mass.pop_back();
  const StageResiduals otherPoints(kParameters, fewer, 0.5, false, simulator);
  ASSERT_TRUE(otherPoints.Evaluate(atSolution, again, nullptr));
  EXPECT_EQ(simulator.Evaluations(), evaluations + 2);
}

// The spectra of a Jacobian run on the fit's threads at once, and a sweep
// inside one of them stays on its thread: the cores are busy already.
TEST(FitCost, TheSpectraOfAJacobianShareTheCoresWithoutNesting) {
  if (engine::HardwareThreads() < 2) GTEST_SKIP() << "one core: every spectrum runs on the fitting thread";
  fitting::FitOptions options;
  options.threads = 0;
  const double centre[2] = {0.3, 0.5};
  std::mutex mutex;
  std::condition_variable joined;
  std::set<std::thread::id> differenceThreads;
  bool sweepLeftItsThread = false;
  const fitting::SpectrumFunction spectrum = [&](std::span<const double> values, std::span<const double> x, double) {
    const auto self = std::this_thread::get_id();
    std::vector<std::thread::id> sweep(16);
    engine::RunChunks(16, 0, [&](std::int32_t chunk) {
      sweep[static_cast<std::size_t>(chunk)] = std::this_thread::get_id();
    });
    if (values[0] != centre[0] || values[1] != centre[1]) {
      std::unique_lock lock(mutex);
      differenceThreads.insert(self);
      for (const auto& id : sweep) sweepLeftItsThread = sweepLeftItsThread || id != self;
      // Each waits a while for another thread to take a spectrum too (on a
      // busy machine a helper may take a while to come).
      joined.notify_all();
      joined.wait_for(lock, std::chrono::seconds(5), [&] { return differenceThreads.size() > 1; });
    }
    std::vector<double> y;
    for (double xi : x) y.push_back((1 + values[1]) * Line(xi, values[0]));
    return y;
  };
  Simulator simulator(kParameters, spectrum, options);
  StageData data{0, {-1, 0, 1}, {0, 0, 0}, {1, 1, 1}, 1};
  const StageResiduals residuals(kParameters, data, 0.5, false, simulator);
  const double scale = 1;
  const double* blocks[3] = {&centre[0], &centre[1], &scale};
  double r[3], jacobian[3][3];
  double* jacobians[3] = {jacobian[0], jacobian[1], jacobian[2]};
  ASSERT_TRUE(residuals.Evaluate(blocks, r, jacobians));
  EXPECT_EQ(simulator.Evaluations(), 3);
  EXPECT_GT(differenceThreads.size(), 1u);
  EXPECT_FALSE(sweepLeftItsThread);
}

}  // namespace
