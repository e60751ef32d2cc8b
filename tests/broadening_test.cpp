// The instrument's Gaussian GB: the convolution itself on even, uneven and
// shuffled points, and every program's run and simulation broadened by it,
// bit for bit unchanged without it.
#include "engine/broadening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/run.h"
#include "programs/program.h"
#include "tests/test_support.h"

namespace {

using testing_support::ErrorOf;
using testing_support::Values;

// A Gaussian of full width w and area 1 at `centre`.
double Gaussian(double f, double centre, double w) {
  const double sigma = w / (2 * std::sqrt(2 * std::log(2.0)));
  return std::exp(-(f - centre) * (f - centre) / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * std::acos(-1.0)));
}

// A Gaussian line of width 1 broadened by one of width 2 is the Gaussian of
// width sqrt(5) with the same area, on any points that sample it finely.
TEST(BroadenGaussian, WidensAGaussianLineAsTheWidthsAddInQuadrature) {
  std::vector<double> even;
  for (int k = 0; k <= 800; ++k) even.push_back(-20 + 0.05 * k);
  std::vector<double> uneven;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> step(0.01, 0.09);
  for (double f = -20; f <= 20; f += step(random)) uneven.push_back(f);
  std::vector<double> shuffled = uneven;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  for (const std::vector<double>* x : {&even, &uneven, &shuffled}) {
    std::vector<double> y;
    for (const double f : *x) y.push_back(Gaussian(f, 0.3, 1.0));
    std::vector<double> alone = y;
    engine::BroadenGaussian(*x, y, 2.0);
    engine::BroadenGaussian(*x, alone, 2.0, 1);
    ASSERT_EQ(y, alone) << "threads change the sums";
    for (std::size_t k = 0; k < x->size(); ++k) {
      ASSERT_NEAR(y[k], Gaussian((*x)[k], 0.3, std::sqrt(5.0)), 2e-3 * Gaussian(0, 0, std::sqrt(5.0)))
          << "at " << (*x)[k];
    }
  }
}

TEST(BroadenGaussian, KeepsAFlatBaselineFlatToTheEndsAndNothingChangesWithoutAWidth) {
  std::vector<double> x, y;
  for (int k = 0; k <= 100; ++k) x.push_back(0.1 * k);
  y.assign(x.size(), 0.25);
  engine::BroadenGaussian(x, y, 3.0);
  for (const double v : y) EXPECT_NEAR(v, 0.25, 1e-15);

  std::vector<double> spiky{1, -2, 3e-300, 4, 5};
  const std::vector<double> before = spiky;
  engine::BroadenGaussian(std::vector<double>{0, 1, 2, 3, 4}, spiky, 0.0);
  EXPECT_EQ(spiky, before);
}

// GB of each program broadens its run on the sweep's points and its
// simulation on the points asked for; 0 leaves both as they were.
TEST(GaussianBroadening, EveryProgramBroadensItsRunAndItsSimulation) {
  for (const programs::Program& (*program)() : {&programs::Duolex, &programs::Trilex, &programs::Polylex}) {
    const engine::Model& model = program().model();
    SCOPED_TRACE(model.Name());
    const engine::ParameterSet plain = Values(model);
    ASSERT_EQ(plain["GB"], 0);
    const engine::RunResult run = engine::Run(plain);
    engine::ParameterSet broad = plain;
    broad.Set("GB", 0.8);
    const engine::RunResult broadened = engine::Run(broad);
    std::vector<double> expected = run.intensity;
    engine::BroadenGaussian(run.frequency, expected, 0.8);
    EXPECT_EQ(broadened.intensity, expected);
    EXPECT_NE(broadened.intensity, run.intensity);

    // Measured points, unevenly spaced, from high to low.
    std::vector<double> points;
    for (double f = run.frequency.back(); f > run.frequency.front(); f -= 0.07 + 0.03 * std::sin(f)) {
      points.push_back(f);
    }
    std::vector<double> simulated = engine::Simulate(plain, points);
    engine::BroadenGaussian(points, simulated, 0.8);
    EXPECT_EQ(engine::Simulate(broad, points), simulated);

    broad.Set("GB", -1);
    EXPECT_EQ(ErrorOf([&] { engine::Run(broad); }), "GB must be 0 (none) or a full width at half height in Hz: \"-1\"");
  }
}

}  // namespace
