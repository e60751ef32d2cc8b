// The two-spin model through whole runs: the spectrum of the default AB
// system, the observations and the population balance.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/run.h"
#include "models/two_spin.h"
#include "tests/test_support.h"

namespace {

using testing_support::Values;

// Runs the two-spin model with the given key texts and observation. A run that did not complete
// adds a failure without stopping the test, and its result is still returned, so callers go on
// reading from it.
engine::RunResult Computed(const testing_support::KeyTexts& texts = {}, std::string_view observe = "default") {
  const engine::RunResult result = engine::Run(Values(duolex::TwoSpin(), texts, observe));
  EXPECT_TRUE(result.Completed());
  return result;
}

// Finds a frequency by linear search with a 1e-6 tolerance, because grid frequencies built by
// repeated steps need not equal the decimal exactly. A missing point adds a failure and returns
// NaN, which then fails any EXPECT_NEAR that meets it.
double At(const engine::RunResult& t, double frequency) {
  for (std::size_t k = 0; k < t.frequency.size(); ++k) {
    if (std::fabs(t.frequency[k] - frequency) < 1e-6) return t.intensity[k];
  }
  ADD_FAILURE() << "no point at " << frequency;
  return NAN;
}

TEST(TwoSpinSpectrum, DefaultABQuartetHasItsLinesWhereTheCouplingPutsThem) {
  const engine::RunResult t = Computed();
  // The default grid runs from -10 to 10 Hz in 0.01 Hz steps, 2001 points, yet the arrays hold one
  // entry more, the last at 10.01. The maximum search below reads index k + 1 up to 2001.
  ASSERT_EQ(t.pointCount, 2001);
  ASSERT_EQ(t.frequency.size(), 2002u);
  EXPECT_DOUBLE_EQ(t.frequency[0], -10.0);
  EXPECT_NEAR(t.frequency[2001], 10.01, 1e-9);

  // Local maxima on the 0.01 Hz grid: the four AB lines and the weak
  // combination line at the centre.
  std::vector<std::pair<double, double>> maxima;
  // A point counts as a maximum when it is strictly above its left neighbour and not below its
  // right one, so a flat top of two equal points is counted once, at its first point.
  for (int k = 1; k < t.pointCount; ++k) {
    if (t.intensity[k] > t.intensity[k - 1] && t.intensity[k] >= t.intensity[k + 1]) {
      maxima.emplace_back(t.frequency[k], t.intensity[k]);
    }
  }
  ASSERT_EQ(maxima.size(), 5u);
  const double expected[5][2] = {{-3.69, 9.79}, {-1.69, 18.45}, {0, 0.0025}, {1.69, 18.45}, {3.69, 9.79}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(maxima[i].first, expected[i][0], 1e-9) << i;
    // The central combination line is only 0.0025 high, so its height gets a much tighter
    // tolerance than the four strong lines.
    EXPECT_NEAR(maxima[i].second, expected[i][1], i == 2 ? 1e-5 : 0.005) << i;
  }
  // WO +- sqrt(DELTA^2 + J^2)/2 +- J/2 = +-(2.693 +- 1): the grid points nearest.
  const double c = std::sqrt(25.0 + 4.0) / 2;
  EXPECT_NEAR(maxima[0].first, -(c + 1), 0.005);
  EXPECT_NEAR(maxima[1].first, -(c - 1), 0.005);
  // The tails at the two ends are small but not zero, and they differ slightly (8.6e-5 against
  // 8.5e-5).
  EXPECT_NEAR(t.intensity[0], 8.6e-5, 0.05e-5);
  EXPECT_NEAR(t.intensity[2001], 8.5e-5, 0.05e-5);
}

TEST(TwoSpinSpectrum, PhaseMixesAbsorptionAndDispersion) {
  const engine::RunResult dispersion = Computed({{"PHASE", "100"}});
  // PHASE 100 gives the pure dispersion shape, sampled here around the outer left line at -3.69.
  EXPECT_NEAR(At(dispersion, -3.75), 2.46, 0.005);
  EXPECT_NEAR(At(dispersion, -3.69), -2.46, 0.005);
  EXPECT_NEAR(At(dispersion, -3.60), -1.20, 0.005);

  // Elements observed weigh 1: the four "Im" parts reproduce the absorption
  // of FNORM = 1, the four "Re" parts the dispersion; half of each is
  // PHASE = 50. FNORM scales the default observation only.
  const char* im = "P12Im,P13Im,P24Im,P34Im";
  const engine::RunResult absorption = Computed(), imaginary = Computed({}, im), real = Computed({}, "P12Re,P13Re,P24Re,P34Re"),
                          half = Computed({{"PHASE", "50"}}), doubled = Computed({{"FNORM", "2"}}),
                          imDoubled = Computed({{"FNORM", "2"}}, im);
  // Every 37th point from 0 to 1998, 55 in all, is sampled. Exact equality for the element lists
  // shows they produce the same values as the default observation.
  for (int k = 0; k <= 2001; k += 37) {
    const double a = absorption.intensity[k];
    EXPECT_EQ(imaginary.intensity[k], a);
    EXPECT_EQ(real.intensity[k], dispersion.intensity[k]);
    EXPECT_NEAR(half.intensity[k], (a + real.intensity[k]) / 2, 1e-12);
    EXPECT_NEAR(doubled.intensity[k], 2 * a, 1e-12);
    // FNORM 2 leaves an explicit list of Im elements unscaled, while it doubles the default
    // observation in the line above.
    EXPECT_EQ(imDoubled.intensity[k], a);
  }
}

TEST(TwoSpinSpectrum, WithoutRelaxationSourcesThePopulationsAreEqualAndNothingIsSeen) {
  const testing_support::KeyTexts none = {{"FA", "0"}, {"DIPOLE", "0"}, {"QA", "0"}};
  const engine::RunResult run = Computed(none);
  for (double y : run.intensity) EXPECT_NEAR(y, 0, 1e-12);
  // Populations weigh -1.
  for (const char* level : {"P11", "P22", "P33", "P44"}) {
    const engine::RunResult population = Computed(none, level);
    // Each population reads -0.25 at the centre point 1000 (0 Hz): a quarter, times the weight -1.
    // allPopulationsObserved is false because only one of the four is listed.
    EXPECT_NEAR(population.intensity[1000], -0.25, 1e-9) << level;
    EXPECT_EQ(population.allPopulationsObserved, false);
  }
  EXPECT_EQ(run.allPopulationsObserved, std::nullopt);  // the default observation says nothing
}

TEST(TwoSpinSpectrum, PopulationsSumToOneForAnyParameters) {
  // The fixed seed makes the 20 random parameter sets the same on every run. The coarser 0.5 Hz
  // grid over ±20 Hz keeps each run small.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 20; ++trial) {
    const testing_support::KeyTexts texts = {
        {"FMIN", "-20"},
        {"FMAX", "20"},
        {"FINC", "0.5"},
        {"FA", std::to_string(0.05 + u(rng))},
        {"ASYM", std::to_string(1.8 * u(rng) - 0.9)},
        {"COREL", std::to_string(u(rng))},
        {"DIPOLE", std::to_string(0.5 * u(rng))},
        {"QA", std::to_string(u(rng))},
        {"RJQ", std::to_string(2 * u(rng))},
        {"RT", std::to_string(0.01 + u(rng))},
        {"AJB", std::to_string(10 * u(rng))},
        {"DELTA", std::to_string(20 * u(rng) - 10)},
        {"RFF", std::to_string(100 * u(rng))},
    };
    const engine::RunResult t = Computed(texts, "P11,P22,P33,P44");
    EXPECT_EQ(t.allPopulationsObserved, true);
    // The four populations, each weighted -1, sum to -1 at every point, whatever the parameters.
    for (double y : t.intensity) EXPECT_NEAR(y, -1.0, 1e-9) << trial;
  }
}

TEST(TwoSpinSpectrum, NoElementObservedObservesNothing) {
  const engine::RunResult t = Computed({}, "none");
  // "none" gives exact zeros, not just values near zero.
  for (double y : t.intensity) EXPECT_EQ(y, 0.0);
}

}  // namespace
