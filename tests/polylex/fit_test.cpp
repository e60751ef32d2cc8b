// The fit of the N-spin program: an ABCD spectrum with noise recovered from
// a start half a hertz off, and the keys that cannot be varied.
#include "fitting/polylex_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/polylex/sweep.h"

namespace {

using namespace polylex;

constexpr int kPairs[6] = {PairIndex(1, 2), PairIndex(1, 3), PairIndex(1, 4),
                           PairIndex(2, 3), PairIndex(2, 4), PairIndex(3, 4)};

// A strongly coupled ABCD with one negative coupling, lines about 0.3 Hz
// wide, 801 points, Gaussian noise of 1 % of the tallest line.
RunParameters Truth() {
  RunParameters p = DefaultParameters();
  p.N = 4;
  const double V[4] = {605.3, 614.8, 627.1, 641.6};
  const double J[6] = {7.2, -1.8, 0.9, 6.4, 2.3, 8.1};
  for (int s = 0; s < 4; ++s) p.V[s] = V[s];
  for (int k = 0; k < 6; ++k) p.J[kPairs[k]] = J[k];
  p.FMIN = 592;
  p.FMAX = 656;
  p.FINC = 0.08;
  return p;
}

fitting::MeasuredData Measured(const RunParameters& truth, unsigned seed) {
  fitting::MeasuredData data;
  data.x = SweepFrequencies(truth);
  data.y = Simulate(truth, {}, data.x);
  double top = 0;
  for (double y : data.y) top = std::max(top, std::abs(y));
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0, 0.01 * top);
  for (double& y : data.y) y += noise(random);
  return data;
}

TEST(PolylexFit, AbcdShiftsAndCouplingsRecovered) {
  const RunParameters truth = Truth();
  RunParameters start = truth;
  const double dV[4] = {0.5, -0.6, 0.4, -0.5};
  const double dJ[6] = {0.4, -0.3, 0.3, -0.4, 0.3, -0.4};
  for (int s = 0; s < 4; ++s) start.V[s] += dV[s];
  for (int k = 0; k < 6; ++k) start.J[kPairs[k]] += dJ[k];
  const std::vector<std::string> vary{"V1", "V2", "V3", "V4", "J12", "J13", "J14", "J23", "J24", "J34"};
  fitting::FitOptions options;
  options.threads = 0;
  const fitting::FitResult result = fitting::FitPolylex(start, {}, Measured(truth, 4242), vary, options);
  ASSERT_EQ(result.parameters.size(), vary.size());
  for (const fitting::FittedValue& fitted : result.parameters) {
    const double expected = FindField(fitted.key)->Value(truth);
    ASSERT_TRUE(fitted.error) << fitted.key;
    EXPECT_LT(*fitted.error, 0.05) << fitted.key;
    EXPECT_NEAR(fitted.value, expected, 4 * *fitted.error) << fitted.key;
  }
  EXPECT_EQ(fitting::WithFittedValues(start, result).J[PairIndex(1, 3)], result.parameters[5].value);
}

TEST(PolylexFit, KeysThatCannotVary) {
  const RunParameters start = Truth();
  const fitting::MeasuredData data{{600, 601, 602, 603}, {0, 1, 0, 0}};
  const struct {
    const char* key;
    const char* message;
  } cases[] = {
      {"V5", "V5 needs N = 5; N is 4: it cannot be varied"},
      {"N", "N cannot be varied"},
      {"FNORM", "FNORM cannot be varied: the scale of the simulated spectrum is always fitted"},
      {"FINC", "FINC cannot be varied: the measured frequencies are the points of the simulation"},
      {"VA", "Unknown parameter \"VA\" to vary; the parameters that can be fitted are V1, V2, V3, V4, J12"},
  };
  for (const auto& c : cases) {
    try {
      fitting::FitPolylex(start, {}, data, std::vector<std::string>{c.key}, {});
      ADD_FAILURE() << c.key;
    } catch (const fitting::VaryError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
  }
  // Every rule is a parameter key; none is N, FNORM or the sweep.
  for (const fitting::ParameterRule& rule : fitting::PolylexFitRules()) {
    ASSERT_NE(FindField(rule.key), nullptr);
    EXPECT_TRUE(rule.key != "N" && rule.key != "FNORM" && rule.key != "FMIN" && rule.key != "FINC") << rule.key;
  }
  EXPECT_EQ(fitting::PolylexFitRules().size(), 57u - 5u);
}

}  // namespace
