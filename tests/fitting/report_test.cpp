// The text of a fit's report, and the number text it uses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fitting/fit.h"
#include "tests/comma_locale.h"

namespace {

// A fit of three keys, one of them not determined, with a baseline.
fitting::FitResult ThreeKeysAndABaseline() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  fitting::FitResult result;
  result.parameters = {{"RT", 0.0601, 0.00029}, {"PHASE", 0, std::nullopt}, {"DELTA", -6.25, 0.5}};
  result.scale = {"scale", 1.5, 0.001};
  result.baseline = fitting::FittedValue{"baseline", -0.02, 1e-05};
  result.correlationNames = {"RT", "PHASE", "DELTA", "scale", "baseline"};
  result.correlation = {{1, nan, -0.96912, 0.5, 0},
                        {nan, nan, nan, nan, nan},
                        {-0.96912, nan, 1, -0.0004, 0.25},
                        {0.5, nan, -0.0004, 1, 0.125},
                        {0, nan, 0.25, 0.125, 1}};
  result.rms = 0.005125428325483001;
  result.startRms = 0.0213;
  result.points = 1201;
  result.evaluations = 28;
  result.noise = 0.005;
  result.noiseRatio = 1.03;
  result.residualCorrelation = 0.01;
  return result;
}

const std::string kCorrelation =
    "correlation:\n"
    "               RT    PHASE    DELTA    scale baseline\n"
    "RT          1.000      n/d   -0.969    0.500    0.000\n"
    "PHASE         n/d      n/d      n/d      n/d      n/d\n"
    "DELTA      -0.969      n/d    1.000    0.000    0.250\n"
    "scale       0.500      n/d    0.000    1.000    0.125\n"
    "baseline    0.000      n/d    0.250    0.125    1.000\n"
    "rms = 0.005125 (start 0.0213), noise = 0.005, points = 1201, evaluations = 28\n";

// The same text under a locale with a decimal comma, as in a window
// program, whose application object sets the locale from the user's.
TEST(FitReport, LinesInOrderWithTheCorrelationMatrixWhateverTheLocale) {
  const std::string expected =
      "RT = 0.06010 \u00b1 0.00029\n"
      "PHASE = 0 \u00b1 not determined\n"
      "DELTA = -6.25 \u00b1 0.50\n"
      "scale = 1.5000 \u00b1 0.0010\n"
      "baseline = -0.020000 \u00b1 0.000010\n" +
      kCorrelation;
  EXPECT_EQ(fitting::FormatFitReport(ThreeKeysAndABaseline()), expected);
  const testing_support::CommaLocale comma;
  EXPECT_EQ(fitting::FormatFitReport(ThreeKeysAndABaseline()), expected);
}

// A fit that does not explain the data says why on a line of its own, and
// every error it computed reads "not meaningful"; a value not determined
// stays so.
TEST(FitReport, AFitThatDoesNotExplainTheDataSaysSoAndWhy) {
  const std::string values =
      "RT = 0.06010 \u00b1 not meaningful\n"
      "PHASE = 0 \u00b1 not determined\n"
      "DELTA = -6.25 \u00b1 not meaningful\n"
      "scale = 1.5000 \u00b1 not meaningful\n"
      "baseline = -0.020000 \u00b1 not meaningful\n";
  const struct {
    fitting::Misfit misfit;
    double noiseRatio, correlation;
    std::string verdict;
  } cases[] = {
      {fitting::Misfit::AboveNoise, 8612.3, 0.999,
       "The fit does not explain the data: its residual (rms 0.00513) is 8600 times the noise the measured points "
       "show (0.005); the errors are not meaningful"},
      {fitting::Misfit::AboveNoise, 2.437, 0.3,
       "The fit does not explain the data: its residual (rms 0.00513) is 2.4 times the noise the measured points show "
       "(0.005); the errors are not meaningful"},
      {fitting::Misfit::Structured, 1.2, 0.4321,
       "The fit does not explain the data: its residual is a systematic misfit, not noise: neighbouring residuals "
       "correlate by 0.432 where noise gives 0 \u00b1 0.0289; the errors are not meaningful"},
  };
  for (const auto& c : cases) {
    fitting::FitResult result = ThreeKeysAndABaseline();
    result.misfit = c.misfit;
    result.noiseRatio = c.noiseRatio;
    result.residualCorrelation = c.correlation;
    EXPECT_FALSE(result.ExplainsData());
    EXPECT_EQ(fitting::FitVerdict(result), c.verdict);
    EXPECT_EQ(fitting::FormatFitReport(result), values + kCorrelation + c.verdict + "\n");
    const testing_support::CommaLocale comma;
    EXPECT_EQ(fitting::FormatFitReport(result), values + kCorrelation + c.verdict + "\n");
  }
  EXPECT_EQ(fitting::FitVerdict(ThreeKeysAndABaseline()), "");
}

// A value and its error to two significant digits of the error; the
// parameter set gets the full value, so nothing else rounds.
TEST(FitReport, ValuesToThePrecisionOfTheirErrors) {
  const struct {
    double value, error;
    const char *text, *errorText;
  } cases[] = {
      {0.06042743978570576, 0.0003000365760099725, "0.06043", "0.00030"},
      {612.34567, 0.000996, "612.3457", "0.0010"},  // the error rounds up to the next decade
      {1234.5, 146, "1230", "150"},
      {-6.25, 0.5, "-6.25", "0.50"},
      {-0.00001, 0.01, "0.000", "0.010"},  // no "-0.000"
      {5, 0, "5", "0"},                    // no precision to round to
      {5, 1e-300, "5", "1e-300"},
  };
  for (const auto& c : cases) {
    const auto [text, errorText] = fitting::ToPrecision(c.value, c.error);
    EXPECT_EQ(text, c.text) << c.value << " " << c.error;
    EXPECT_EQ(errorText, c.errorText) << c.value << " " << c.error;
  }
}

// A coupling whose sign the data do not fix is written without one; other
// solutions name the values in which they differ from the fit; a fit that
// stopped early says so before the verdict.
TEST(FitReport, SignsSolutionsAndAStopAreSaid) {
  fitting::FitResult result = ThreeKeysAndABaseline();
  result.parameters[2].signUndetermined = true;
  // RT within its error of the fit's in the first: not named.
  result.solutions = {{{0.06012, 0, 6.25}, 0.005127, true}, {{0.0605, 0, -7.5}, 0.0081, false}};
  result.stopped = "it reached the limit of 100 spectra";
  const std::string report = fitting::FormatFitReport(result);
  EXPECT_NE(report.find("\nDELTA = \u00b16.25 \u00b1 0.50, its sign not determined by the data\n"), std::string::npos)
      << report;
  EXPECT_TRUE(report.ends_with("evaluations = 28\n"
                               "other solutions, best first:\n"
                               "  rms = 0.005127: DELTA = 6.25 (the data cannot tell it from the fit)\n"
                               "  rms = 0.0081: RT = 0.06050, DELTA = -7.50\n"
                               "The fit stopped before it converged: it reached the limit of 100 spectra; the values are "
                               "the best it found\n"))
      << report;
}

TEST(FitReport, NumbersInShortestRoundTripForm) {
  for (double value : {0.1, 6.008041148704019, -2.5, 1e-05, 123456789012345680.0, 2.2250738585072014e-308, -0.0}) {
    const std::string text = fitting::RoundTripText(value);
    EXPECT_EQ(std::stod(text), value) << text;
    EXPECT_EQ(std::signbit(std::stod(text)), std::signbit(value)) << text;
  }
  EXPECT_EQ(fitting::RoundTripText(0.1), "0.1");
  EXPECT_EQ(fitting::RoundTripText(-2.5), "-2.5");
  EXPECT_EQ(fitting::RoundTripText(1e-05), "1e-05");
  EXPECT_EQ(fitting::RoundTripText(6.008041148704019), "6.008041148704019");
}

}  // namespace
