// A fit started at the truth of a noisy synthetic spectrum stays there: the
// coarse stages, the further starts and the other assignments it tries may
// not walk it away. The cases are those where they did: lines near the
// edges of the fitted windows or beside a gap between them, a strongly
// coupled pair beside a distant partner, a pair whose shift difference
// equals its coupling, and groups of equivalent spins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "models/polylex/description.h"
#include "models/polylex/solver.h"
#include "tests/fitting/synthetic.h"

namespace {

struct Case {
  const char* name;  // of the test
  const char* what;
  engine::ParameterSet truth;
  std::vector<std::pair<double, double>> windows;  // where the measured points lie
  double step;
  std::vector<std::pair<double, double>> ranges;   // the fit's windows (none: every point)
  std::vector<std::string> vary;
  std::vector<std::string> signsNotFixed;  // couplings the report writes without a sign
  std::size_t indistinguishable;           // other solutions the data cannot tell from the fit
};

// The truth's spectrum at the points of the windows with 1 % noise.
fitting::MeasuredData MeasuredIn(const Case& c, std::uint64_t seed) {
  fitting::MeasuredData data;
  for (const auto& [lo, hi] : c.windows) {
    const auto part = fit_testing::Measured(c.truth, lo, hi, c.step, 0, seed);
    data.x.insert(data.x.end(), part.x.begin(), part.x.end());
    data.y.insert(data.y.end(), part.y.begin(), part.y.end());
  }
  double largest = 0;
  for (double v : data.y) largest = std::max(largest, std::abs(v));
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0, 0.01 * largest);
  for (double& v : data.y) v += gauss(random);
  return data;
}

engine::ParameterSet Polylex(const testing_support::KeyTexts& texts) {
  // As the programs do where they start: BLAS threads would compete with the
  // sweep's for the cores.
  polylex::UseSingleThreadedBlas();
  return testing_support::Values(polylex::NSpin(), texts);
}

std::vector<Case> Cases() {
  return {
      // Two partners 4 Hz apart and strongly coupled, the third 280 Hz away;
      // only the multiplets measured, a wide gap between them.
      {"AbxStronglyCoupledPair", "ABX with a strongly coupled pair",
       testing_support::Values(trilex::ThreeSpin(), {{"VA", "600"}, {"VB", "604"}, {"VC", "884"}, {"JAB", "8.6"},
                                                     {"JAC", "0"}, {"JBC", "2.1"}}),
       {{588, 616}, {878, 890}}, 0.05, {}, {"VA", "VB", "VC", "JAB", "JAC", "JBC"},
       // With JAC = 0 the relative sign of JAB and JBC does not show.
       {"JAB", "JBC"}, 3},
      {"AbShiftDifferenceEqualsCoupling", "AB with the shift difference equal to the coupling",
       testing_support::Values(duolex::TwoSpin(), {{"WO", "0.5"}, {"DELTA", "6"}, {"AJB", "6"}}),
       {{-20, 20}}, 0.02, {}, {"WO", "DELTA", "AJB"}, {}, 0},
      {"ExchangeNearCoalescence", "exchange near coalescence", fit_testing::ExchangingPair(), {{-12, 12}}, 0.02, {}, {"RT", "DELTA"}, {}, 0},
      // The fitted window ends close to the outer lines.
      {"AbcdInATightWindow", "ABCD in a tight window",
       Polylex({{"N", "4"}, {"V1", "605.3"}, {"V2", "614.8"}, {"V3", "627.1"}, {"V4", "641.6"}, {"J12", "7.2"},
                {"J13", "-1.8"}, {"J14", "0.9"}, {"J23", "6.4"}, {"J24", "2.3"}, {"J34", "8.1"}}),
       {{592, 656}}, 0.08, {{597, 650}}, {"V1", "V2", "V3", "V4", "J12", "J13", "J14", "J23", "J24", "J34"},
       // Every coupling with the other sign at once: the same spectrum, but
       // the relative signs are fixed.
       {}, 1},
      {"A2b2AsFourSpins", "A2B2 as four spins",
       Polylex({{"N", "4"}, {"V1", "600"}, {"V2", "600"}, {"V3", "609"}, {"V4", "609"}, {"J12", "0"}, {"J34", "0"},
                {"J13", "7"}, {"J14", "7"}, {"J23", "7"}, {"J24", "7"}}),
       {{585, 625}}, 0.05, {}, {"V1", "V3", "J13"}, {}, 0},
  };
}

class FitStaysAtTruth : public testing::TestWithParam<std::size_t> {};

TEST_P(FitStaysAtTruth, StartedAtTheTruthOfANoisySpectrum) {
  const Case c = Cases()[GetParam()];
  fitting::FitOptions options;
  options.ranges = c.ranges;
  const fitting::FitResult result = fitting::FitSpectrum(c.truth, MeasuredIn(c, 4711), c.vary, options);
  EXPECT_TRUE(result.ExplainsData()) << c.what << ": " << fitting::FitVerdict(result);
  EXPECT_TRUE(result.Converged()) << c.what << ": " << result.stopped;
  EXPECT_LE(result.rms, result.startRms) << c.what;
  for (const fitting::FittedValue& fitted : result.parameters) {
    const double truth = c.truth[fitted.key];
    ASSERT_TRUE(fitted.error) << c.what << ": " << fitted.key << " = " << fitted.value << " not determined";
    EXPECT_LT(std::abs(fitted.value - truth), 4 * *fitted.error)
        << c.what << ": " << fitted.key << " = " << fitted.value << " \u00b1 " << *fitted.error << ", truth " << truth;
  }
  std::vector<std::string> signsNotFixed;
  for (const fitting::FittedValue& fitted : result.parameters) {
    if (fitted.signUndetermined) signsNotFixed.push_back(fitted.key);
  }
  EXPECT_EQ(signsNotFixed, c.signsNotFixed) << c.what << "\n" << fitting::FormatFitReport(result);
  const auto indistinguishable = std::count_if(result.solutions.begin(), result.solutions.end(),
                                               [](const fitting::Solution& s) { return s.indistinguishable; });
  EXPECT_EQ(static_cast<std::size_t>(indistinguishable), c.indistinguishable)
      << c.what << "\n" << fitting::FormatFitReport(result);
}

std::string NameOf(const testing::TestParamInfo<std::size_t>& info) { return Cases()[info.param].name; }

INSTANTIATE_TEST_SUITE_P(Cases, FitStaysAtTruth, testing::Range<std::size_t>(0, Cases().size()), NameOf);

}  // namespace
