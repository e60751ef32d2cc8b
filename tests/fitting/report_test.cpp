// The text of a fit's report, and the number text it uses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fitting/fit.h"

namespace {

TEST(FitReport, LinesInOrderWithTheCorrelationMatrix) {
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
  result.points = 1201;
  result.evaluations = 28;
  EXPECT_EQ(fitting::FormatFitReport(result),
            "RT = 0.0601 \u00b1 0.00029\n"
            "PHASE = 0 \u00b1 not determined\n"
            "DELTA = -6.25 \u00b1 0.5\n"
            "scale = 1.5 \u00b1 0.001\n"
            "baseline = -0.02 \u00b1 1e-05\n"
            "correlation:\n"
            "               RT    PHASE    DELTA    scale baseline\n"
            "RT          1.000      n/d   -0.969    0.500    0.000\n"
            "PHASE         n/d      n/d      n/d      n/d      n/d\n"
            "DELTA      -0.969      n/d    1.000    0.000    0.250\n"
            "scale       0.500      n/d    0.000    1.000    0.125\n"
            "baseline    0.000      n/d    0.250    0.125    1.000\n"
            "rms = 0.005125428325483001, points = 1201, evaluations = 28\n");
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
