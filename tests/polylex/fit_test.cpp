// The fit of the N-spin model: an ABCD spectrum with noise recovered from
// a start half a hertz off, and the keys that cannot be varied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/run.h"
#include "fitting/spectrum_fit.h"
#include "models/polylex/description.h"
#include "tests/test_support.h"

namespace {

// A strongly coupled ABCD with one negative coupling, lines about 0.3 Hz
// wide, 801 points, Gaussian noise of 1 % of the tallest line.
engine::ParameterSet Truth() {
  return testing_support::Values(polylex::NSpin(), {{"N", "4"},
                                                    {"V1", "605.3"},
                                                    {"V2", "614.8"},
                                                    {"V3", "627.1"},
                                                    {"V4", "641.6"},
                                                    {"J12", "7.2"},
                                                    {"J13", "-1.8"},
                                                    {"J14", "0.9"},
                                                    {"J23", "6.4"},
                                                    {"J24", "2.3"},
                                                    {"J34", "8.1"},
                                                    {"FMIN", "592"},
                                                    {"FMAX", "656"},
                                                    {"FINC", "0.08"}});
}

fitting::MeasuredData Measured(const engine::ParameterSet& truth, unsigned seed) {
  fitting::MeasuredData data;
  data.x = truth.GetModel().SweepFrequencies(truth, engine::CountPoints(truth));
  data.y = engine::Simulate(truth, data.x);
  double top = 0;
  for (double y : data.y) top = std::max(top, std::abs(y));
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0, 0.01 * top);
  for (double& y : data.y) y += noise(random);
  return data;
}

TEST(PolylexFit, AbcdShiftsAndCouplingsRecovered) {
  const engine::ParameterSet truth = Truth();
  const std::vector<std::string> vary{"V1", "V2", "V3", "V4", "J12", "J13", "J14", "J23", "J24", "J34"};
  const double offset[10] = {0.5, -0.6, 0.4, -0.5, 0.4, -0.3, 0.3, -0.4, 0.3, -0.4};
  engine::ParameterSet start = truth;
  for (std::size_t k = 0; k < vary.size(); ++k) start.Set(vary[k], truth[vary[k]] + offset[k]);
  fitting::FitOptions options;
  options.threads = 0;
  const fitting::FitResult result = fitting::FitSpectrum(start, Measured(truth, 4242), vary, options);
  ASSERT_EQ(result.parameters.size(), vary.size());
  for (const fitting::FittedValue& fitted : result.parameters) {
    ASSERT_TRUE(fitted.error) << fitted.key;
    EXPECT_LT(*fitted.error, 0.05) << fitted.key;
    EXPECT_NEAR(fitted.value, truth[fitted.key], 4 * *fitted.error) << fitted.key;
  }
  EXPECT_EQ(fitting::WithFittedValues(start, result)["J13"], result.parameters[5].value);
}

// Exchange rates and the population of site B are fitted (the rates on a
// log scale); site B's shift, without a value of its own in the start,
// starts from site A's.
TEST(PolylexFit, ExchangeRatesAndSiteBRecovered) {
  const testing_support::KeyTexts ab = {{"N", "2"}, {"V1", "610"}, {"V2", "622"}, {"J12", "6"}, {"DV", "0.3"},
                                        {"FMIN", "595"}, {"FMAX", "637"}, {"FINC", "0.05"}};
  const auto values = [&](testing_support::KeyTexts more) {
    more.insert(more.begin(), ab.begin(), ab.end());
    return testing_support::Values(polylex::NSpin(), more);
  };
  struct Case {
    engine::ParameterSet truth, start;
    std::vector<std::string> vary;
  };
  const Case cases[] = {
      // An AB whose spins exchange, near coalescence.
      {values({{"XPERM", "21"}, {"XRATE", "40"}}), values({{"XPERM", "21"}, {"XRATE", "20"}}), {"XRATE"}},
      // Two sites, site B's spin 1 a hertz away.
      {values({{"SITES", "2"}, {"PB", "0.3"}, {"KAB", "6"}, {"V1B", "611"}}),
       values({{"SITES", "2"}, {"PB", "0.4"}, {"KAB", "3"}}),
       {"KAB", "PB", "V1B"}},
  };
  for (const Case& c : cases) {
    fitting::FitOptions options;
    options.threads = 0;
    const fitting::FitResult result = fitting::FitSpectrum(c.start, Measured(c.truth, 77), c.vary, options);
    ASSERT_EQ(result.parameters.size(), c.vary.size());
    for (const fitting::FittedValue& fitted : result.parameters) {
      ASSERT_TRUE(fitted.error) << fitted.key;
      EXPECT_NEAR(fitted.value, engine::ValueInUse(c.truth, *polylex::NSpin().Find(fitted.key)), 4 * *fitted.error)
          << fitted.key;
    }
  }
}

TEST(PolylexFit, KeysThatCannotVary) {
  const engine::ParameterSet start = Truth();
  const fitting::MeasuredData data{{600, 601, 602, 603}, {0, 1, 0, 0}};
  const struct {
    const char* key;
    const char* message;
  } cases[] = {
      {"V5", "V5 needs N = 5, 6, 7 or 8; N is 4: it cannot be varied"},
      {"N", "N cannot be varied"},
      {"FNORM", "FNORM cannot be varied: the scale of the simulated spectrum is always fitted"},
      {"FINC", "FINC cannot be varied: the measured frequencies are the points of the simulation"},
      {"VA", "Unknown parameter \"VA\" to vary; the parameters that can be fitted are V1, V2, V3, V4, J12"},
  };
  for (const auto& c : cases) {
    try {
      fitting::FitSpectrum(start, data, std::vector<std::string>{c.key}, {});
      ADD_FAILURE() << c.key;
    } catch (const fitting::VaryError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
  }
  // Every key of five spins may vary but N, FNORM, the sweep and SF (GB
  // included), and of the exchange the rates, PB and site B's 5 shifts and
  // 10 couplings, not the permutations or SITES; four spins have fewer.
  engine::ParameterSet five = start;
  five.Set("N", 5);
  const std::vector<std::string> keys = fitting::VariableKeys(five);
  EXPECT_EQ(keys.size(), 59u - 6u + 3u + 15u);
  for (const std::string& key : keys) {
    EXPECT_TRUE(key != "N" && key != "FNORM" && key != "FMIN" && key != "FMAX" && key != "FINC") << key;
  }
  EXPECT_EQ(fitting::VariableKeys(start).size(), 44u - 7u + 3u + 10u);
  // A member of a group of equivalent spins moves with its group's first
  // spin, and only with it.
  engine::ParameterSet grouped = start;
  grouped.Set("EQ", engine::ValueOfText(*grouped.GetModel().Find("EQ"), "12"));
  engine::FollowLeaders(grouped);
  try {
    fitting::FitSpectrum(grouped, data, std::vector<std::string>{"V2"}, {});
    ADD_FAILURE() << "V2";
  } catch (const fitting::VaryError& error) {
    EXPECT_EQ(std::string(error.what()),
              "V2 cannot be varied: it takes the value of V1 (a group of equivalent spins); vary V1");
  }
  const std::vector<std::string> free = fitting::VariableKeys(grouped);
  EXPECT_EQ(std::count(free.begin(), free.end(), "V1"), 1);
  EXPECT_EQ(std::count(free.begin(), free.end(), "V2"), 0);
}

}  // namespace
