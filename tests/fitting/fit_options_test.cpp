// What a fit does with its options and with awkward problems: a range, a
// baseline, cancelling, trial values the run refuses, parameters the data do
// not determine, and the tables of keys that may vary.
#include <glog/logging.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "tests/fitting/synthetic.h"

namespace {

using fit_testing::Find;
using fitting::FitOptions;
using fitting::FitResult;

engine::ParameterSet PairStart() { return fit_testing::ExchangingPairStart(); }
const std::vector<std::string> kExchange{"RT", "DELTA"};

void ExpectNear(const FitResult& result, const std::string& key, double truth) {
  const auto& fitted = Find(result, key);
  ASSERT_TRUE(fitted.error) << key;
  EXPECT_LT(std::abs(fitted.value - truth), 4 * *fitted.error) << key << " = " << fitted.value;
}

// A range keeps a line that the model does not have out of the fit; the
// points come back in the file's order (here falling).
TEST(FitOptions, RangeLeavesOutWhatLiesOutside) {
  auto data = fit_testing::ExchangingPairMeasured();
  double largest = 0;
  for (double v : data.y) largest = std::max(largest, std::abs(v));
  for (std::size_t k = 0; k < data.x.size(); ++k) {
    const double d = data.x[k] + 10;  // an impurity line at -10 Hz
    data.y[k] += largest * 0.3 * 0.09 / (d * d + 0.09);
  }
  std::reverse(data.x.begin(), data.x.end());
  std::reverse(data.y.begin(), data.y.end());

  const FitResult whole = fitting::FitSpectrum(PairStart(), data, kExchange, {});
  FitOptions options;
  options.ranges = {std::pair{8.5, -7.0}};
  const FitResult part = fitting::FitSpectrum(PairStart(), data, kExchange, options);

  ExpectNear(part, "RT", 0.06);
  ExpectNear(part, "DELTA", 6);
  EXPECT_GT(whole.rms, 2 * part.rms) << "the impurity should show in the whole spectrum";
  std::vector<double> inside;
  for (double x : data.x) {
    if (x >= -7.0 && x <= 8.5) inside.push_back(x);
  }
  EXPECT_EQ(part.points, static_cast<int>(inside.size()));
  EXPECT_EQ(part.x, inside);
  ASSERT_EQ(part.measured.size(), inside.size());
  const auto first = std::find(data.x.begin(), data.x.end(), inside.front()) - data.x.begin();
  EXPECT_EQ(part.measured.front(), data.y[first]);
}

// Several windows: the fit takes their union, an impurity between two of
// them cut out; a window with no point is refused by name.
TEST(FitOptions, WindowsAddUp) {
  auto data = fit_testing::ExchangingPairMeasured();
  double largest = 0;
  for (double v : data.y) largest = std::max(largest, std::abs(v));
  for (std::size_t k = 0; k < data.x.size(); ++k) {
    const double d = data.x[k] - 7;  // an impurity line at 7 Hz
    data.y[k] += largest * 0.3 * 0.09 / (d * d + 0.09);
  }
  FitOptions options;
  options.ranges = {{-12, 0}, {-1, 5.5}, {8.5, 12}};  // overlapping, and the impurity left out
  const FitResult result = fitting::FitSpectrum(PairStart(), data, kExchange, options);
  ExpectNear(result, "RT", 0.06);
  ExpectNear(result, "DELTA", 6);
  EXPECT_TRUE(result.ExplainsData()) << fitting::FitVerdict(result);
  std::vector<double> inside;
  for (double x : data.x) {
    if (x <= 5.5 || x >= 8.5) inside.push_back(x);
  }
  EXPECT_EQ(result.x, inside);

  options.ranges.push_back({20, 30});
  try {
    fitting::FitSpectrum(PairStart(), data, kExchange, options);
    ADD_FAILURE() << "no error";
  } catch (const fitting::FitError& error) {
    EXPECT_STREQ(error.what(), "No measured point lies in the range 20:30 (the spectrum runs from -12 to 12 Hz)");
  }
}

TEST(FitOptions, BaselineIsFittedOnRequest) {
  auto data = fit_testing::ExchangingPairMeasured();
  double largest = 0;
  for (double v : data.y) largest = std::max(largest, std::abs(v));
  const double offset = 0.05 * largest;
  for (double& v : data.y) v += offset;

  FitOptions options;
  options.baseline = true;
  const FitResult with = fitting::FitSpectrum(PairStart(), data, kExchange, options);
  ExpectNear(with, "RT", 0.06);
  ExpectNear(with, "DELTA", 6);
  ASSERT_TRUE(with.baseline);
  ASSERT_TRUE(with.baseline->error);
  EXPECT_LT(std::abs(with.baseline->value - offset), 4 * *with.baseline->error);
  EXPECT_EQ(with.correlationNames.back(), "baseline");
  EXPECT_EQ(with.correlation.size(), 4u);

  const FitResult without = fitting::FitSpectrum(PairStart(), data, kExchange, {});
  EXPECT_FALSE(without.baseline);
  EXPECT_GT(without.rms, 2 * with.rms);

  // Nothing varied: scale and baseline alone, a linear fit.
  const FitResult linear = fitting::FitSpectrum(fit_testing::ExchangingPair(), data, {}, options);
  EXPECT_TRUE(linear.parameters.empty());
  EXPECT_LT(std::abs(linear.scale.value - 1), 4 * *linear.scale.error);
  EXPECT_LT(std::abs(linear.baseline->value - offset), 4 * *linear.baseline->error);
  EXPECT_EQ(linear.correlationNames, (std::vector<std::string>{"scale", "baseline"}));
}

// The exchange fit on the model through a spectrum function that counts.
struct CountedFit {
  int calls = 0;
  int callsWhenCancelled = -1;
  std::atomic<bool> cancel{false};

  FitResult Run(FitOptions options) {
    const auto parameters = fitting::ResolveVary(PairStart(), kExchange);
    options.cancel = &cancel;
    return fitting::FitParameters(
        parameters,
        [&](std::span<const double> values, std::span<const double> x, double broadening) {
          ++calls;
          engine::ParameterSet p = fit_testing::ExchangingPair();
          p.Set("RT", values[0]);
          p.Set("DELTA", values[1]);
          p.Set("DV", p["DV"] + 2 * broadening);
          return engine::Simulate(p, x, 1);
        },
        fit_testing::ExchangingPairMeasured(), options);
  }
};

TEST(FitOptions, CancelStopsBeforeTheNextSpectrum) {
  CountedFit fit;
  FitOptions options;
  options.progress = [&](const fitting::FitProgress& progress) {
    if (progress.iteration == 1 && fit.callsWhenCancelled < 0) {
      fit.callsWhenCancelled = fit.calls;
      fit.cancel = true;
    }
  };
  EXPECT_THROW(fit.Run(options), fitting::FitCancelled);
  EXPECT_GT(fit.callsWhenCancelled, 0);
  EXPECT_EQ(fit.calls, fit.callsWhenCancelled);

  CountedFit before;
  before.cancel = true;
  EXPECT_THROW(before.Run({}), fitting::FitCancelled);
  EXPECT_EQ(before.calls, 0);
}

TEST(FitOptions, ProgressReportsEveryStageOnTheWayDown) {
  CountedFit fit;
  std::vector<fitting::FitProgress> reports;
  FitOptions options;
  options.progress = [&](const fitting::FitProgress& progress) { reports.push_back(progress); };
  fit.Run(options);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().stage, 1);
  EXPECT_EQ(reports.back().stage, reports.back().stages);
  EXPECT_EQ(reports.back().broadening, 0);
  for (std::size_t k = 1; k < reports.size(); ++k) {
    EXPECT_GE(reports[k].evaluations, reports[k - 1].evaluations);
    if (reports[k].stage > reports[k - 1].stage) {
      EXPECT_LT(reports[k].broadening, reports[k - 1].broadening);
    }
  }
}

// --local: the last stage from the start alone, nothing else.
TEST(FitOptions, LocalRefinesTheStartOnly) {
  CountedFit fit;
  std::vector<fitting::FitProgress> reports;
  FitOptions options;
  options.local = true;
  options.progress = [&](const fitting::FitProgress& progress) { reports.push_back(progress); };
  const FitResult result = fit.Run(options);
  ASSERT_FALSE(reports.empty());
  for (const auto& report : reports) {
    EXPECT_EQ(report.stages, 1);
    EXPECT_EQ(report.broadening, 0);
    EXPECT_EQ(report.start, 1);
    EXPECT_EQ(report.starts, 1);
  }
  ExpectNear(result, "RT", 0.06);
  EXPECT_TRUE(result.solutions.empty());
}

// From a mean life of 1000 s the first steps in its logarithm are huge: the
// run refuses some of them (1/RT overflows, or RT itself does), and the fit
// goes on from where it was.
TEST(FitOptions, TrialValuesTheRunRefusesAreRejectedSteps) {
  const auto start = testing_support::With(PairStart(), {{"RT", "1000"}});
  const FitResult result = fitting::FitSpectrum(start, fit_testing::ExchangingPairMeasured(), kExchange, {});
  EXPECT_GT(result.failedEvaluations, 0);
  ExpectNear(result, "RT", 0.06);
  ExpectNear(result, "DELTA", 6);
}

// glog's threshold belongs to the process: a fit leaves it as it was, also
// when Ceres Solver has something to say (the run refuses trial values);
// QuietSolverLog keeps it at fatal errors for its lifetime only.
TEST(FitOptions, TheFitLeavesGlogsThresholdAlone) {
  FLAGS_minloglevel = google::GLOG_WARNING;
  const auto start = testing_support::With(PairStart(), {{"RT", "1000"}});
  fitting::FitSpectrum(start, fit_testing::ExchangingPairMeasured(), kExchange, {});
  EXPECT_EQ(FLAGS_minloglevel, google::GLOG_WARNING);
  {
    const fitting::QuietSolverLog quiet;
    EXPECT_EQ(FLAGS_minloglevel, google::GLOG_FATAL);
  }
  EXPECT_EQ(FLAGS_minloglevel, google::GLOG_WARNING);
}

TEST(FitOptions, ValuesTheDataDoNotDetermineAreReportedSo) {
  const auto data = fit_testing::ExchangingPairMeasured();
  // Observed through the four "Im" parts, the dispersion share has no effect.
  const auto start =
      testing_support::Observing(testing_support::With(PairStart(), {{"DELTA", "6"}}), "P12Im,P13Im,P24Im,P34Im");
  const std::vector<std::string> vary{"RT", "PHASE"};
  const FitResult phase = fitting::FitSpectrum(start, data, vary, {});
  ExpectNear(phase, "RT", 0.06);
  EXPECT_FALSE(Find(phase, "PHASE").error);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(std::isnan(phase.correlation[1][k]));
    EXPECT_TRUE(std::isnan(phase.correlation[k][1]));
  }
  EXPECT_EQ(phase.correlation[0][2], phase.correlation[2][0]);
  EXPECT_FALSE(std::isnan(phase.correlation[0][2]));
  EXPECT_NE(fitting::FormatFitReport(phase).find("\nPHASE = 0 \u00b1 not determined\n"), std::string::npos);

  // Without exchange on the time scale of the lines, the mean life is any
  // long time: not even its decade is fixed.
  const auto slow = testing_support::With(fit_testing::ExchangingPair(), {{"RT", "1000"}});
  const auto slowData = fit_testing::Measured(slow, -12, 12, 0.02, 0.01, 31337);
  const FitResult lifetime =
      fitting::FitSpectrum(testing_support::With(slow, {{"RT", "100"}}), slowData, kExchange, {});
  EXPECT_FALSE(Find(lifetime, "RT").error);
  ExpectNear(lifetime, "DELTA", 6);
}

// Every key of a model may vary but the sweep, FNORM and SF, within bounds that
// hold its default, and the fitted values go back into the values by key.
void ExpectEveryKeyButTheSweepAndFnorm(const engine::Model& model) {
  const engine::ParameterSet defaults(model);
  const std::vector<std::string> keys = fitting::VariableKeys(defaults);
  for (const engine::Parameter& parameter : model.Parameters()) {
    const bool listed = std::find(keys.begin(), keys.end(), parameter.key) != keys.end();
    const bool excluded = parameter.key == "FNORM" || parameter.key == "FMIN" || parameter.key == "FMAX" ||
                          parameter.key == "FINC" || parameter.key == "SF";
    EXPECT_NE(listed, excluded) << parameter.key;
    const fitting::ParameterRule rule = fitting::RuleOf(parameter);
    EXPECT_LE(rule.lower, rule.upper) << parameter.key;
    // Every default lies inside the bounds, so the window's start always fits.
    const double value = defaults[parameter.key];
    if (listed) EXPECT_TRUE(value >= rule.lower && value <= rule.upper) << parameter.key;
  }
}

TEST(FitOptions, TheKeysThatVaryCoverEachModel) {
  ExpectEveryKeyButTheSweepAndFnorm(duolex::TwoSpin());
  ExpectEveryKeyButTheSweepAndFnorm(trilex::ThreeSpin());

  fitting::FitResult result;
  result.parameters = {{"JAC", -2.75, 0.1}, {"VB", 616.5, std::nullopt}};
  const auto p = fitting::WithFittedValues(fit_testing::StronglyCoupledTriple(), result);
  EXPECT_EQ(p["JAC"], -2.75);
  EXPECT_EQ(p["VB"], 616.5);
  EXPECT_EQ(p["JAB"], 6.5);
}

}  // namespace
