// The two-spin model through whole Calculate runs: the spectrum of the
// default AB system, the observation modes and the population balance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "models/two_spin.h"
#include "tests/test_support.h"

namespace {

using duolex::TwoSpinModel;

struct TwoSpinRun : testing_support::ProgramRun<TwoSpinModel> {
  const engine::SpectrumTable& Calculate() {
    ProgramRun::Calculate();
    return program->Spectrum;
  }
  double At(double frequency) const {
    const auto& t = program->Spectrum;
    for (int k = 0; k <= t.PointCount; ++k) {
      if (std::fabs(t.Frequency[k] - frequency) < 1e-6) return t.Intensity[k];
    }
    ADD_FAILURE() << "no point at " << frequency;
    return NAN;
  }
};

TEST(TwoSpinSpectrum, DefaultABQuartetHasItsLinesWhereTheCouplingPutsThem) {
  TwoSpinRun run;
  const auto& t = run.Calculate();
  ASSERT_EQ(t.PointCount, 2001);
  EXPECT_DOUBLE_EQ(t.Frequency[0], -10.0);
  EXPECT_NEAR(t.Frequency[2001], 10.01, 1e-9);

  // Local maxima on the 0.01 Hz grid: the four AB lines and the weak
  // combination line at the centre.
  std::vector<std::pair<double, double>> maxima;
  for (int k = 1; k < t.PointCount; ++k) {
    if (t.Intensity[k] > t.Intensity[k - 1] && t.Intensity[k] >= t.Intensity[k + 1]) {
      maxima.emplace_back(t.Frequency[k], t.Intensity[k]);
    }
  }
  ASSERT_EQ(maxima.size(), 5u);
  const double expected[5][2] = {{-3.69, 9.79}, {-1.69, 18.45}, {0, 0.0025}, {1.69, 18.45}, {3.69, 9.79}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(maxima[i].first, expected[i][0], 1e-9) << i;
    EXPECT_NEAR(maxima[i].second, expected[i][1], i == 2 ? 1e-5 : 0.005) << i;
  }
  // WO +- sqrt(DELTA^2 + J^2)/2 +- J/2 = +-(2.693 +- 1): the grid points nearest.
  const double c = std::sqrt(25.0 + 4.0) / 2;
  EXPECT_NEAR(maxima[0].first, -(c + 1), 0.005);
  EXPECT_NEAR(maxima[1].first, -(c - 1), 0.005);
  EXPECT_NEAR(t.Intensity[0], 8.6e-5, 0.05e-5);
  EXPECT_NEAR(t.Intensity[2001], 8.5e-5, 0.05e-5);
}

TEST(TwoSpinSpectrum, PhaseMixesAbsorptionAndDispersion) {
  TwoSpinRun dispersion;
  dispersion.Set("PHASE", "100").Calculate();
  EXPECT_NEAR(dispersion.At(-3.75), 2.46, 0.005);
  EXPECT_NEAR(dispersion.At(-3.69), -2.46, 0.005);
  EXPECT_NEAR(dispersion.At(-3.60), -1.20, 0.005);

  // The box mode observes with weight 1: the four "Im" boxes reproduce the
  // absorption of FNORM = 1, the four "Re" boxes the dispersion; half of each
  // is PHASE = 50. FNORM scales the fixed observation only.
  TwoSpinRun absorption, im, re, half, doubled, imDoubled;
  absorption.Calculate();
  im.inputs.Observe({"P12Im", "P13Im", "P24Im", "P34Im"});
  im.Calculate();
  re.inputs.Observe({"P12Re", "P13Re", "P24Re", "P34Re"});
  re.Calculate();
  half.Set("PHASE", "50").Calculate();
  doubled.Set("FNORM", "2").Calculate();
  imDoubled.Set("FNORM", "2").inputs.Observe({"P12Im", "P13Im", "P24Im", "P34Im"});
  imDoubled.Calculate();
  for (int k = 0; k <= 2001; k += 37) {
    const double a = absorption.program->Spectrum.Intensity[k];
    EXPECT_EQ(im.program->Spectrum.Intensity[k], a);
    EXPECT_EQ(re.program->Spectrum.Intensity[k], dispersion.program->Spectrum.Intensity[k]);
    EXPECT_NEAR(half.program->Spectrum.Intensity[k], (a + re.program->Spectrum.Intensity[k]) / 2, 1e-12);
    EXPECT_NEAR(doubled.program->Spectrum.Intensity[k], 2 * a, 1e-12);
    EXPECT_EQ(imDoubled.program->Spectrum.Intensity[k], a);
  }
}

TEST(TwoSpinSpectrum, WithoutRelaxationSourcesThePopulationsAreEqualAndNothingIsSeen) {
  TwoSpinRun run;
  run.Set("FA", "0").Set("DIPOLE", "0").Set("QA", "0").Calculate();
  for (int k = 0; k <= 2001; ++k) EXPECT_NEAR(run.program->Spectrum.Intensity[k], 0, 1e-12);
  // Populations weigh -1 in the box mode.
  for (const char* level : {"P11", "P22", "P33", "P44"}) {
    TwoSpinRun population;
    population.Set("FA", "0").Set("DIPOLE", "0").Set("QA", "0").inputs.Observe({level});
    population.Calculate();
    EXPECT_NEAR(population.program->Spectrum.Intensity[1000], -0.25, 1e-9) << level;
    EXPECT_FALSE(population.program->AllPopulationsObserved);
  }
}

TEST(TwoSpinSpectrum, PopulationsSumToOneForAnyParameters) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 20; ++trial) {
    TwoSpinRun run;
    run.Set("FMIN", "-20").Set("FMAX", "20").Set("FINC", "0.5");
    run.Set("FA", std::to_string(0.05 + u(rng))).Set("ASYM", std::to_string(1.8 * u(rng) - 0.9));
    run.Set("COREL", std::to_string(u(rng))).Set("DIPOLE", std::to_string(0.5 * u(rng)));
    run.Set("QA", std::to_string(u(rng))).Set("RJQ", std::to_string(2 * u(rng)));
    run.Set("RT", std::to_string(0.01 + u(rng))).Set("AJB", std::to_string(10 * u(rng)));
    run.Set("DELTA", std::to_string(20 * u(rng) - 10)).Set("RFF", std::to_string(100 * u(rng)));
    run.inputs.Observe({"P11", "P22", "P33", "P44"});
    const auto& t = run.Calculate();
    EXPECT_TRUE(run.program->AllPopulationsObserved);
    for (int k = 0; k <= t.PointCount; ++k) EXPECT_NEAR(t.Intensity[k], -1.0, 1e-9) << trial << " " << k;
  }
}

TEST(TwoSpinSpectrum, NoBoxCheckedObservesNothing) {
  TwoSpinRun run;
  run.inputs.Observe({});
  const auto& t = run.Calculate();
  for (int k = 0; k <= t.PointCount; ++k) EXPECT_EQ(t.Intensity[k], 0.0);
}

}  // namespace
