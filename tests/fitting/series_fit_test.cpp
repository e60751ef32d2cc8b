// Activation parameters from a temperature series: the Eyring rate, the fit
// of several spectra with a scale each, the recovery of DH and DS from
// spectra the program made, and the refusals.
#include "fitting/series_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "models/polylex/description.h"
#include "tests/fitting/synthetic.h"

namespace {

using fitting::SeriesInput;
using fitting::SeriesResult;

TEST(EyringRate, TransitionStateTheoryWithItsLine) {
  // k_B T / h at 298.15 K is 6.2125e12 1/s; DH = 0, DS = 0 gives it.
  EXPECT_NEAR(fitting::EyringRate(0, 0, 298.15) / 6.21246e12, 1, 1e-5);
  // DH = 60 kJ/mol, DS = -15 J/(mol K) at 300 K: 36.79 1/s (by hand).
  EXPECT_NEAR(fitting::EyringRate(60, -15, 300), 36.79, 0.01);
  // The line in 1/T goes through ln(k/T) at every temperature.
  const fitting::EyringLine line = fitting::EyringLineOf(60, -15);
  for (double t : {200.0, 300.0, 400.0}) {
    EXPECT_NEAR(line.intercept + line.slope / t, std::log(fitting::EyringRate(60, -15, t) / t), 1e-12);
  }
  // A mean life is the inverse of the rate, a rate itself.
  EXPECT_EQ(fitting::RateKeyValue(engine::Quantity::Lifetime, 4), 0.25);
  EXPECT_EQ(fitting::RateKeyValue(engine::Quantity::Rate, 4), 4);
  EXPECT_EQ(fitting::RateOfKeyValue(engine::Quantity::Lifetime, 0.25), 4);
  // A rate beyond double precision is an error, never an infinity or a zero.
  EXPECT_THROW(fitting::EyringRate(-3000, 0, 300), engine::ArithmeticError);
  EXPECT_THROW(fitting::EyringRate(3000, 0, 300), engine::ArithmeticError);
}

// A coupled AB pair exchanging its two sites, 20 Hz apart: coalescence near
// k = 44 1/s. The temperatures run from slow exchange (270 K: k = 2.3 1/s,
// two broadened doublets) through coalescence (303 K, k = 48 1/s) to fast
// exchange (345 K, k = 1000 1/s, one line).
constexpr double kEnthalpy = 60, kEntropy = -15;
const std::vector<double> kKelvin{270, 290, 303, 320, 345};

engine::ParameterSet Pair() {
  return testing_support::Values(duolex::TwoSpin(),
                                 {{"WO", "0"}, {"DELTA", "20"}, {"AJB", "4"}, {"FMIN", "-30"}, {"FMAX", "30"}});
}

// The spectra of the series with noise of 1 % of the largest value of the
// series (one spectrometer, one gain: the same noise in every spectrum).
std::vector<fitting::SeriesSpectrum> Series(std::uint64_t seed, const std::vector<double>& kelvin = kKelvin) {
  std::vector<fitting::SeriesSpectrum> series;
  double largest = 0;
  for (double t : kelvin) {
    engine::ParameterSet values = Pair();
    values.Set("RT", 1 / fitting::EyringRate(kEnthalpy, kEntropy, t));
    fitting::SeriesSpectrum spectrum{"T" + std::to_string(static_cast<int>(t)), {}, t};
    for (int k = 0; k <= 1200; ++k) spectrum.data.x.push_back(-30 + 0.05 * k);
    spectrum.data.y = engine::Simulate(values, spectrum.data.x, 1);
    for (double v : spectrum.data.y) largest = std::max(largest, std::abs(v));
    series.push_back(std::move(spectrum));
  }
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0, 0.01 * largest);
  for (auto& spectrum : series) {
    for (double& v : spectrum.data.y) v += gauss(random);
  }
  return series;
}

SeriesInput Input(std::uint64_t seed, bool separate = true) {
  SeriesInput input(Pair());
  input.spectra = Series(seed);
  input.rateKey = "RT";
  input.enthalpyStart = 45;
  input.entropyStart = 0;
  input.separateFits = separate;
  return input;
}

TEST(SeriesFit, RecoversTheActivationParametersFromAFarStart) {
  const SeriesResult result = fitting::FitSeries(Input(1), {});
  const fitting::FitResult& fit = result.fit;
  ASSERT_TRUE(fit.ExplainsData()) << fitting::FitVerdict(fit);
  ASSERT_EQ(fit.parameters.size(), 2u);
  const auto& dh = fit.parameters[0];
  const auto& ds = fit.parameters[1];
  ASSERT_EQ(dh.key, "DH");
  ASSERT_EQ(ds.key, "DS");
  ASSERT_TRUE(dh.error && ds.error);
  EXPECT_LT(std::abs(dh.value - kEnthalpy), 3 * *dh.error) << dh.value << " ± " << *dh.error;
  EXPECT_LT(std::abs(ds.value - kEntropy), 3 * *ds.error) << ds.value << " ± " << *ds.error;

  // DG from the covariance: far smaller than the errors added, since DH
  // and DS correlate strongly over a narrow range of 1/T.
  ASSERT_TRUE(result.freeEnergy.error);
  const double t0 = fitting::kStandardTemperature / 1000;
  EXPECT_NEAR(result.freeEnergy.value, dh.value - t0 * ds.value, 1e-12);
  EXPECT_GT(result.correlation, 0.9);
  EXPECT_LT(*result.freeEnergy.error, 0.5 * (*dh.error + t0 * *ds.error));
  const double truthG = kEnthalpy - t0 * kEntropy;
  EXPECT_LT(std::abs(result.freeEnergy.value - truthG), 3 * *result.freeEnergy.error);

  // One scale per spectrum, each near 1 (the spectra were made with the
  // model's own intensity), one correlation row each.
  ASSERT_EQ(result.spectra.size(), kKelvin.size());
  EXPECT_EQ(fit.correlationNames,
            (std::vector<std::string>{"DH", "DS", "scale 1", "scale 2", "scale 3", "scale 4", "scale 5"}));
  for (std::size_t j = 0; j < kKelvin.size(); ++j) {
    const auto& part = result.spectra[j];
    SCOPED_TRACE(part.name);
    EXPECT_EQ(part.kelvin, kKelvin[j]);
    ASSERT_TRUE(part.scale.error);
    EXPECT_LT(std::abs(part.scale.value - 1), 4 * *part.scale.error);
    EXPECT_EQ(part.points, 1201);
    EXPECT_EQ(part.x.size(), 1201u);
    EXPECT_EQ(part.measured, Series(1)[j].data.y);
    // The rate of the global fit at each temperature, within its error of
    // the truth; the separate fit's alike, with a larger error.
    const double truth = fitting::EyringRate(kEnthalpy, kEntropy, kKelvin[j]);
    ASSERT_TRUE(part.rateError);
    EXPECT_LT(std::abs(part.rate - truth), 4 * *part.rateError);
    ASSERT_TRUE(part.separateRate) << part.separateFailure;
    ASSERT_TRUE(part.separateRateError);
    EXPECT_LT(std::abs(*part.separateRate - truth), 4 * *part.separateRateError);
    EXPECT_GT(*part.separateRateError, *part.rateError);
  }

  const std::string report = fitting::FormatSeriesReport(result);
  EXPECT_NE(report.find("DH = " + fitting::ValueWithError(dh, fit) + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("DS = " + fitting::ValueWithError(ds, fit) + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("DG(298.15 K) = "), std::string::npos) << report;
  EXPECT_NE(report.find("T303 at 303 K: k = "), std::string::npos) << report;
}

// From the default start every spectrum is in fast exchange (k(303 K) =
// 2e4 1/s, one sharp line) while most show slow exchange: with the shift
// difference and the coupling varied as well, least squares alone ends far
// off. The search of the rate's level first finds the series.
TEST(SeriesFit, FindsTheRateLevelFromAStartInFastExchange) {
  SeriesInput input = Input(1, false);
  input.enthalpyStart = 50;
  input.vary = {"DELTA", "AJB"};
  const SeriesResult result = fitting::FitSeries(input, {});
  const fitting::FitResult& fit = result.fit;
  ASSERT_TRUE(fit.ExplainsData()) << fitting::FitVerdict(fit);
  const auto& dh = fit.parameters[0];
  const auto& ds = fit.parameters[1];
  ASSERT_TRUE(dh.error && ds.error);
  EXPECT_LT(std::abs(dh.value - kEnthalpy), 3 * *dh.error) << dh.value << " ± " << *dh.error;
  EXPECT_LT(std::abs(ds.value - kEntropy), 3 * *ds.error) << ds.value << " ± " << *ds.error;
  EXPECT_NEAR(fit.parameters[2].value, 20, 0.2);  // DELTA
  EXPECT_NEAR(fit.parameters[3].value, 4, 0.2);   // AJB

  // --local refines from the given start only: no search.
  fitting::SeriesOptions local;
  local.fit.local = true;
  local.fit.maxEvaluations = 5;
  const SeriesResult refined = fitting::FitSeries(input, local);
  EXPECT_GT(std::abs(refined.fit.parameters[0].value - kEnthalpy), 1);
}

// A rate key that is a rate, not a mean life: polylex's mutual exchange of
// two uncoupled spins, noise-free, gives DH and DS back exactly.
TEST(SeriesFit, ARateKeyTakesTheRateItself) {
  const engine::ParameterSet pair = testing_support::Values(
      polylex::NSpin(), {{"N", "2"}, {"V1", "600"}, {"V2", "620"}, {"J12", "0"}, {"XPERM", "21"}, {"DV", "0.3"},
                         {"FMIN", "580"}, {"FMAX", "640"}});
  SeriesInput input(pair);
  input.rateKey = "XRATE";
  input.enthalpyStart = 55;
  input.separateFits = false;
  for (const double t : {280.0, 300.0, 330.0}) {
    engine::ParameterSet values = pair;
    values.Set("XRATE", fitting::EyringRate(kEnthalpy, kEntropy, t));
    fitting::SeriesSpectrum spectrum{"T", {}, t};
    for (int k = 0; k <= 300; ++k) spectrum.data.x.push_back(580 + 0.2 * k);
    spectrum.data.y = engine::Simulate(values, spectrum.data.x, 1);
    input.spectra.push_back(std::move(spectrum));
  }
  const SeriesResult result = fitting::FitSeries(input, {});
  EXPECT_EQ(result.rateQuantity, engine::Quantity::Rate);
  EXPECT_NEAR(result.fit.parameters[0].value, kEnthalpy, 1e-6);
  EXPECT_NEAR(result.fit.parameters[1].value, kEntropy, 1e-5);
}

// The reported errors against the spread of DH, DS and DG over 20 noise
// seeds (slow; run it by name):
//   fitting_tests --gtest_also_run_disabled_tests --gtest_filter='*SeriesOverTwentySeeds*'
TEST(SeriesFit, DISABLED_ErrorsMatchTheSpreadOfTheSeriesOverTwentySeeds) {
  constexpr int kSeeds = 20;
  std::vector<double> values[3], errors[3];
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const SeriesResult result = fitting::FitSeries(Input(static_cast<std::uint64_t>(seed), false), {});
    const fitting::FittedValue* fitted[3] = {&result.fit.parameters[0], &result.fit.parameters[1], &result.freeEnergy};
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(fitted[k]->error) << "seed " << seed;
      values[k].push_back(fitted[k]->value);
      errors[k].push_back(*fitted[k]->error);
    }
    const double truth[3] = {kEnthalpy, kEntropy, kEnthalpy - fitting::kStandardTemperature / 1000 * kEntropy};
    for (int k = 0; k < 3; ++k) EXPECT_LT(std::abs(values[k].back() - truth[k]), 3 * errors[k].back()) << seed;
  }
  const char* names[3] = {"DH", "DS", "DG"};
  std::printf("series of 5 temperatures, %d seeds:\n%-4s %12s %12s %12s %7s\n", kSeeds, "key", "mean", "spread (sd)",
              "error", "ratio");
  for (int k = 0; k < 3; ++k) {
    double mean = 0, squares = 0, error = 0;
    for (double v : values[k]) mean += v / kSeeds;
    for (double v : values[k]) squares += (v - mean) * (v - mean);
    for (double e : errors[k]) error += e / kSeeds;
    const double spread = std::sqrt(squares / (kSeeds - 1));
    std::printf("%-4s %12.6g %12.4g %12.4g %7.2f\n", names[k], mean, spread, error, error / spread);
    EXPECT_LT(error, 1.5 * spread) << names[k];
    EXPECT_GT(error, spread / 1.5) << names[k];
  }
}

TEST(SeriesFit, RefusesWhatCannotGiveActivationParameters) {
  struct Case {
    const char* what;
    void (*change)(SeriesInput&);
    const char* message;
  };
  const Case cases[] = {
      {"one spectrum", [](SeriesInput& in) { in.spectra.resize(1); }, "at least two spectra; it has 1"},
      {"one temperature", [](SeriesInput& in) { for (auto& s : in.spectra) s.kelvin = 300; },
       "Every spectrum of the series is at 300 K"},
      {"a temperature of 0", [](SeriesInput& in) { in.spectra[2].kelvin = 0; },
       "T303: the temperature must be a positive number of kelvin; it is 0"},
      {"a key that is no rate", [](SeriesInput& in) { in.rateKey = "DELTA"; },
       "\"DELTA\" is not a rate or a mean life of the model; its rate keys are RT"},
      {"the rate varied too", [](SeriesInput& in) { in.vary = {"DELTA", "RT"}; },
       "RT follows from DH and DS at each temperature"},
      {"DH among the keys", [](SeriesInput& in) { in.vary = {"DH"}; }, "DH is always fitted in a series"},
      {"a start that is not finite", [](SeriesInput& in) { in.enthalpyStart = NAN; }, "The start value of DH"},
      {"a spectrum that is not one", [](SeriesInput& in) { in.spectra[1].data.y.pop_back(); },
       "T290: The measured spectrum has 1201 frequencies but 1200 intensities"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SeriesInput input = Input(1);
    c.change(input);
    try {
      fitting::FitSeries(input, {});
      ADD_FAILURE() << "accepted";
    } catch (const engine::Error& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// The fit of several spectra: each its own scale and baseline, the shared
// values from all of them. Two spectra of one pair, one three times the
// other over a baseline, give the values of either and each spectrum its
// own scale and baseline.
TEST(SeveralSpectra, EachSpectrumHasItsOwnScaleAndBaseline) {
  const engine::ParameterSet truth = fit_testing::ExchangingPair();
  fitting::MeasuredData first = fit_testing::ExchangingPairMeasured(11);
  fitting::MeasuredData second = fit_testing::ExchangingPairMeasured(12);
  for (double& v : second.y) v = 3 * v + 0.5;
  // The second in falling order: each keeps its own points, in its own order.
  std::reverse(second.x.begin(), second.x.end());
  std::reverse(second.y.begin(), second.y.end());
  const std::vector<fitting::MeasuredData> data{first, second};
  const std::vector<std::string> vary{"RT", "DELTA"};
  const auto parameters = fitting::ResolveVary(fit_testing::ExchangingPairStart(), vary);
  const fitting::TrialSpectra trial(truth, fitting::IndicesOf(truth, parameters), 1);
  int calls[2] = {0, 0};
  const fitting::SpectraFunction spectra = [&](std::span<const double> values, std::size_t spectrum,
                                               std::span<const double> x, double broadening) {
    ++calls[spectrum];
    return trial(truth, values, x, broadening);
  };
  fitting::FitOptions options;
  options.baseline = true;
  const fitting::FitResult result = fitting::FitParameters(parameters, spectra, data, options);
  ASSERT_TRUE(result.ExplainsData()) << fitting::FitVerdict(result);
  EXPECT_GT(calls[0], 0);
  EXPECT_EQ(calls[0], calls[1]);
  ASSERT_EQ(result.spectra.size(), 2u);
  const double expected[2][2] = {{1, 0}, {3, 0.5}};
  for (std::size_t j = 0; j < 2; ++j) {
    const auto& part = result.spectra[j];
    ASSERT_TRUE(part.scale.error && part.baseline && part.baseline->error);
    EXPECT_LT(std::abs(part.scale.value - expected[j][0]), 4 * *part.scale.error) << j;
    EXPECT_LT(std::abs(part.baseline->value - expected[j][1]), 4 * *part.baseline->error) << j;
    EXPECT_EQ(part.x, data[j].x);
    EXPECT_EQ(part.measured, data[j].y);
  }
  // The noise of the second is three times the first's: its rms too.
  EXPECT_NEAR(result.spectra[1].rms / result.spectra[0].rms, 3, 0.3);
  EXPECT_LT(std::abs(fit_testing::Find(result, "RT").value - 0.06), 4 * *fit_testing::Find(result, "RT").error);
  EXPECT_EQ(result.correlationNames,
            (std::vector<std::string>{"RT", "DELTA", "scale 1", "scale 2", "baseline 1", "baseline 2"}));
}

}  // namespace
