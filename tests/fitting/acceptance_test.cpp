// The two fits the programs are for, on spectra they made themselves with
// noise of a fixed seed: the mean life of an exchanging pair near
// coalescence, and the shifts and couplings of a strongly coupled ABC
// multiplet from a start 1.5 Hz off. Each value must lie within 4 standard
// errors of the truth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "models/polylex/description.h"
#include "tests/fitting/synthetic.h"

namespace {

using fit_testing::Find;
using fitting::FitResult;

using Truth = std::vector<std::pair<std::string, double>>;

void ExpectRecovered(const FitResult& result, const Truth& truth) {
  EXPECT_TRUE(result.ExplainsData()) << fitting::FitVerdict(result);
  for (const auto& [key, value] : truth) {
    const auto& fitted = Find(result, key);
    ASSERT_TRUE(fitted.error) << key << " = " << fitted.value << " reported as not determined";
    EXPECT_LT(std::abs(fitted.value - value), 4 * *fitted.error)
        << key << " = " << fitted.value << " ± " << *fitted.error << ", truth " << value;
  }
  ASSERT_TRUE(result.scale.error);
  EXPECT_LT(std::abs(result.scale.value - 1), 4 * *result.scale.error) << "scale = " << result.scale.value;
}

// The start of the ABC fit: 1.5 Hz off in every shift and coupling.
const std::vector<std::pair<std::string, double>> kTripleOffsets = {{"VA", 1.5},   {"VB", -1.5},  {"VC", 1.5},
                                                                     {"JAB", -1.5}, {"JAC", 1.5}, {"JBC", -1.5}};

// Names, unit diagonal, symmetry, |r| <= 1.
void ExpectCorrelationMatrix(const FitResult& result, const std::vector<std::string>& names) {
  ASSERT_EQ(result.correlationNames, names);
  ASSERT_EQ(result.correlation.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(result.correlation[i].size(), names.size());
    EXPECT_EQ(result.correlation[i][i], 1.0);
    for (std::size_t j = 0; j < names.size(); ++j) {
      EXPECT_EQ(result.correlation[i][j], result.correlation[j][i]);
      EXPECT_LE(std::abs(result.correlation[i][j]), 1.0);
    }
  }
}

// The standard deviation of the noise the measured spectrum was made with.
double NoiseOf(const engine::ParameterSet& truth, const fitting::MeasuredData& data) {
  const auto clean = engine::Simulate(truth, data.x, 1);
  double largest = 0;
  for (double v : clean) largest = std::max(largest, std::abs(v));
  return 0.01 * largest;
}

TEST(FitAcceptance, ExchangeNearCoalescence) {
  const auto start = fit_testing::ExchangingPairStart();
  const std::vector<std::string> vary{"RT", "DELTA"};
  const auto data = fit_testing::ExchangingPairMeasured();
  const FitResult result = fitting::FitSpectrum(start, data, vary, {});

  ExpectRecovered(result, {{"RT", 0.06}, {"DELTA", 6}});
  ExpectCorrelationMatrix(result, {"RT", "DELTA", "scale"});
  EXPECT_FALSE(result.baseline);
  EXPECT_EQ(result.points, 1201);
  EXPECT_NEAR(result.rms / NoiseOf(fit_testing::ExchangingPair(), data), 1, 0.1);
  // The noise the fit finds in the measured points is the noise they were made with.
  EXPECT_NEAR(result.noise / NoiseOf(fit_testing::ExchangingPair(), data), 1, 0.1);
  EXPECT_EQ(result.x, data.x);
  EXPECT_EQ(result.measured, data.y);
  ASSERT_EQ(result.fitted.size(), data.x.size());
}

TEST(FitAcceptance, StronglyCoupledTripleFromAStartOneAndAHalfHertzOff) {
  const auto start = fit_testing::Moved(fit_testing::StronglyCoupledTriple(), kTripleOffsets);
  const std::vector<std::string> vary{"VA", "VB", "VC", "JAB", "JAC", "JBC"};
  const auto data = fit_testing::StronglyCoupledTripleMeasured();
  const FitResult result = fitting::FitSpectrum(start, data, vary, {});

  ExpectRecovered(result, {{"VA", 610}, {"VB", 617}, {"VC", 625}, {"JAB", 6.5}, {"JAC", -2.5}, {"JBC", 8}});
  ExpectCorrelationMatrix(result, {"VA", "VB", "VC", "JAB", "JAC", "JBC", "scale"});
  EXPECT_NEAR(result.rms / NoiseOf(fit_testing::StronglyCoupledTriple(), data), 1, 0.1);
  EXPECT_NEAR(result.noise / NoiseOf(fit_testing::StronglyCoupledTriple(), data), 1, 0.1);
}

// Every sweep gives the same bits on any number of threads, and the spectra
// of one step's differences are computed on the threads with the same
// operations as on one, so the fit is the same to the bit: every value,
// error, correlation and fitted point, and the number of spectra.
TEST(FitAcceptance, ThreadsDoNotChangeTheResult) {
  polylex::UseSingleThreadedBlas();  // as every program that runs polylex does
  // A strongly coupled triple of four spins' model: its solver's blocks of
  // points differ with the threads of a sweep.
  const auto fourSpins = testing_support::Values(
      polylex::NSpin(), {{"N", "3"}, {"V1", "610"}, {"V2", "617"}, {"V3", "625"}, {"J12", "6.5"}, {"J13", "-2.5"},
                         {"J23", "8"}, {"DV", "0.3"}});
  const struct {
    const char* what;
    engine::ParameterSet start;
    fitting::MeasuredData data;
    std::vector<std::string> vary;
  } cases[] = {
      {"an exchanging pair", fit_testing::ExchangingPairStart(), fit_testing::ExchangingPairMeasured(),
       {"RT", "DELTA"}},
      {"a strongly coupled triple", fit_testing::Moved(fit_testing::StronglyCoupledTriple(), kTripleOffsets),
       fit_testing::StronglyCoupledTripleMeasured(),
       {"VA", "VB", "VC", "JAB", "JAC", "JBC"}},
      {"the same triple in polylex", fit_testing::Moved(fourSpins, {{"V1", 0.5}, {"J12", -0.5}, {"J23", 0.5}}),
       fit_testing::Measured(fourSpins, 595, 640, 0.05, 0.01, 90210),
       {"V1", "V2", "V3", "J12", "J13", "J23"}},
  };
  for (const auto& c : cases) {
    fitting::FitOptions one, all;
    all.threads = 0;
    const FitResult a = fitting::FitSpectrum(c.start, c.data, c.vary, one);
    const FitResult b = fitting::FitSpectrum(c.start, c.data, c.vary, all);
    EXPECT_EQ(fitting::FormatFitReport(a), fitting::FormatFitReport(b)) << c.what;
    EXPECT_EQ(a.evaluations, b.evaluations) << c.what;
    EXPECT_EQ(a.fitted, b.fitted) << c.what;
  }
}

// The standard errors against the spread of the fitted values over 20 noise
// seeds (none of them the seeds above). Slow: run with
//   fitting_tests --gtest_also_run_disabled_tests --gtest_filter='*TwentyNoiseSeeds*'
void CompareErrorsWithSpread(const char* title, const engine::ParameterSet& start,
                             const std::vector<std::string>& vary,
                             fitting::MeasuredData (*measured)(std::uint64_t)) {
  constexpr int kSeeds = 20;
  std::vector<std::vector<double>> values(vary.size());
  std::vector<double> errorSum(vary.size());
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const FitResult result = fitting::FitSpectrum(start, measured(1000 + seed), vary, {});
    for (std::size_t k = 0; k < vary.size(); ++k) {
      values[k].push_back(result.parameters[k].value);
      ASSERT_TRUE(result.parameters[k].error);
      errorSum[k] += *result.parameters[k].error;
    }
  }
  std::printf("%s, %d seeds:\n%-6s %14s %14s %14s %7s\n", title, kSeeds, "key", "mean", "spread (sd)",
              "mean error", "ratio");
  for (std::size_t k = 0; k < vary.size(); ++k) {
    double mean = 0, squares = 0;
    for (double v : values[k]) mean += v / kSeeds;
    for (double v : values[k]) squares += (v - mean) * (v - mean);
    const double spread = std::sqrt(squares / (kSeeds - 1));
    const double error = errorSum[k] / kSeeds;
    std::printf("%-6s %14.8g %14.4g %14.4g %7.2f\n", vary[k].c_str(), mean, spread, error, error / spread);
    EXPECT_LT(error, 2 * spread) << vary[k];
    EXPECT_GT(error, spread / 2) << vary[k];
  }
}

TEST(FitAcceptance, DISABLED_ErrorsMatchTheSpreadOverTwentyNoiseSeeds) {
  CompareErrorsWithSpread("exchange near coalescence",
                          fit_testing::ExchangingPairStart(),
                          {"RT", "DELTA"},
                          [](std::uint64_t seed) { return fit_testing::ExchangingPairMeasured(seed); });
  CompareErrorsWithSpread(
      "strongly coupled ABC", fit_testing::Moved(fit_testing::StronglyCoupledTriple(), kTripleOffsets),
      {"VA", "VB", "VC", "JAB", "JAC", "JBC"},
      [](std::uint64_t seed) { return fit_testing::StronglyCoupledTripleMeasured(seed); });
}

}  // namespace
