// Coarse to fine from several starts: the schedule of broadenings, the
// broadened measured spectrum against its closed form, and the starts.
#include "fitting/stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using fitting::detail::Points;

// Points lo, lo + step, ..., hi with a Lorentzian line of half width
// `halfWidth` and height `height` at 0.
Points Line(double lo, double hi, double step, double halfWidth, double height = 1) {
  fitting::MeasuredData data;
  for (int k = 0; lo + k * step <= hi + step / 2; ++k) {
    const double x = lo + k * step;
    data.x.push_back(x);
    data.y.push_back(height * halfWidth * halfWidth / (x * x + halfWidth * halfWidth));
  }
  return fitting::detail::PreparePoints(data, {}, 1);
}

// From a sixteenth of the span, halving, while above twice the half width of
// the tallest line and four point spacings; then the spectra as measured.
TEST(FitStages, BroadeningSchedule) {
  const struct {
    const char* what;
    double halfWidth, height;
    int coarseStages;  // before the last
  } cases[] = {
      {"a line of half width 0.5 Hz: 4 and 2 Hz", 0.5, 1, 2},
      {"a line as negative-going", 0.5, -1, 2},
      {"a line as narrow as the spacing: down to four spacings", 0.05, 1, 5},
      {"a line wider than the coarsest broadening: only the last stage", 3, 1, 0},
  };
  for (const auto& c : cases) {
    const Points points = Line(-32, 32, 0.05, c.halfWidth, c.height);
    const std::vector<double> schedule = fitting::detail::BroadeningSchedule(points, points.y);
    ASSERT_EQ(schedule.size(), static_cast<std::size_t>(c.coarseStages) + 1) << c.what;
    for (int s = 0; s < c.coarseStages; ++s) EXPECT_EQ(schedule[s], points.span / 16 / std::pow(2, s)) << c.what;
    EXPECT_EQ(schedule.back(), 0) << c.what;
  }
}

// A Lorentzian of half width g convolved with one of half width w is one of
// half width g + w with the same area; the kernel's weight inside the window
// (the baseline's column) and the variance it gives white noise have closed
// forms too.
TEST(FitStages, BroadenedSpectrumIsTheConvolution) {
  const double g = 0.4, w = 0.6, step = 0.02, edge = 40;
  const Points points = Line(-edge, edge, step, g);
  const auto stage = fitting::detail::Broadened(points, w, 3);
  ASSERT_FALSE(stage.x.empty());
  EXPECT_EQ(stage.broadening, w);
  EXPECT_EQ(stage.x.front(), points.x.front());
  EXPECT_EQ(stage.x.back(), points.x.back());
  for (std::size_t i = 1; i < stage.x.size(); ++i) EXPECT_LE(stage.x[i] - stage.x[i - 1], w / 2 + 1.5 * step);

  const double G = g + w;
  std::size_t inside = 0;
  for (std::size_t i = 0; i < stage.x.size(); ++i) {
    const double x = stage.x[i];
    const double mass = (std::atan((edge - x) / w) + std::atan((edge + x) / w)) / std::numbers::pi;
    EXPECT_NEAR(stage.mass[i], mass, 1e-4) << x;
    if (std::abs(x) > 10) continue;  // the window's edges cut the tails
    ++inside;
    EXPECT_NEAR(stage.measured[i], g / G * G * G / (x * x + G * G), 1e-5) << x;
  }
  EXPECT_GT(inside, 50u);
  EXPECT_NEAR(stage.noiseFactor / (step / (2 * std::numbers::pi * w)), 1, 0.02);

  // Broadening 0: the points as measured.
  const auto last = fitting::detail::Broadened(points, 0, 3);
  EXPECT_EQ(last.x, points.x);
  EXPECT_EQ(last.measured, points.y);
  EXPECT_EQ(last.noiseFactor, 1);
}

// Two windows with a gap between them: each is integrated over its own
// extent, the gap stays out of the convolution (the kernel's weight, the
// baseline's column, has the closed form of the two intervals).
TEST(FitStages, ConvolutionDoesNotBridgeAGap) {
  fitting::MeasuredData data;
  for (int k = 0; k <= 4000; ++k) {
    const double x = -20 + 0.01 * k;
    if (x <= -5 + 1e-9 || x >= 5 - 1e-9) {
      data.x.push_back(x);
      data.y.push_back(1);
    }
  }
  const Points points = fitting::detail::PreparePoints(data, {}, 1);
  const double w = 2;
  const auto stage = fitting::detail::Broadened(points, w, 3);
  auto inside = [&](double x, double lo, double hi) { return (std::atan((hi - x) / w) - std::atan((lo - x) / w)) / std::numbers::pi; };
  for (std::size_t i = 0; i < stage.x.size(); ++i) {
    const double x = stage.x[i];
    EXPECT_NEAR(stage.mass[i], inside(x, -20, -5) + inside(x, 5, 20), 1e-5) << x;
    EXPECT_NEAR(stage.measured[i], stage.mass[i], 1e-12) << x;
  }
  // The schedule (for a line 0.1 Hz wide) starts from the 30 Hz the points
  // cover, not from their 40 Hz span.
  std::vector<double> line;
  for (double x : points.x) line.push_back(0.01 / ((x - 10) * (x - 10) + 0.01));
  EXPECT_NEAR(fitting::detail::BroadeningSchedule(points, line).front(), 30.0 / 16, 1e-9);
}

// A coarse stage whose widened model and convolved data disagree at the
// start, a line at the edge of the window, is left out; a line well inside
// keeps every stage.
TEST(FitStages, StagesThatMisleadAtAnEdgeAreLeftOut) {
  using fitting::Quantity;
  const double g = 0.3;  // half width of the line
  const std::vector<fitting::FitParameter> parameters{{"V", "", {"V", Quantity::Frequency}, 0}};
  const fitting::SpectrumFunction spectrum = [&](std::span<const double> values, std::span<const double> x,
                                                 double broadening) {
    const double G = g + broadening;
    std::vector<double> y;
    for (double xi : x) y.push_back(g * G / ((xi - values[0]) * (xi - values[0]) + G * G));
    return y;
  };
  const fitting::FitOptions options;
  const struct {
    double centre;
    bool allKept;
  } cases[] = {{0, true}, {31.5, false}};
  for (const auto& c : cases) {
    fitting::MeasuredData data;
    for (int k = 0; k <= 1280; ++k) data.x.push_back(-32 + 0.05 * k);
    const std::vector<double> theta{c.centre};
    data.y = spectrum(theta, data.x, 0);
    const Points points = fitting::detail::PreparePoints(data, {}, 2);
    fitting::detail::Simulator simulator(parameters, spectrum, options);
    const auto schedule = fitting::detail::BroadeningSchedule(points, points.y);
    ASSERT_GT(schedule.size(), 2u);
    const auto kept =
        fitting::detail::StagesThatHelp(schedule, points, theta, points.y, 1.0, 0.001, 2, simulator);
    EXPECT_EQ(kept.back(), 0) << c.centre;
    if (c.allKept) {
      EXPECT_EQ(kept, schedule) << c.centre;
    } else {
      EXPECT_EQ(kept.front(), 0) << c.centre << ": " << kept.size() << " of " << schedule.size() << " kept";
    }
  }
}

TEST(FitStages, Starts) {
  using fitting::Quantity;
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<fitting::FitParameter> parameters{
      {"JAB", "", {"JAB", Quantity::Frequency, -inf, inf, 1, true}, 0},
      {"JAC", "", {"JAC", Quantity::Frequency, -inf, inf, 1, true}, 0},
      {"DV", "", {"DV", Quantity::Frequency, 0, inf}, 0},
      {"VA", "", {"VA", Quantity::Frequency}, 0},
      {"RT", "", {"RT", Quantity::Lifetime, 0, inf}, 0},
  };
  const std::vector<double> theta{6.5, 0, 0.2, 610, std::log(0.06)};
  const auto starts = fitting::detail::Starts(parameters, theta, 2.5);
  // The start, JAB with the other sign (JAC has none), 8 random ones.
  ASSERT_EQ(starts.size(), 10u);
  EXPECT_EQ(starts[0], theta);
  EXPECT_EQ(starts[1], (std::vector<double>{-6.5, 0, 0.2, 610, std::log(0.06)}));
  for (std::size_t s = 2; s < starts.size(); ++s) {
    for (std::size_t k = 0; k < theta.size(); ++k) {
      const bool moves = k == 0 || k == 1 || k == 3;  // the unbounded frequencies
      if (moves) {
        EXPECT_NE(starts[s][k], theta[k]) << s << " " << k;
        EXPECT_LE(std::abs(starts[s][k] - theta[k]), 2.5) << s << " " << k;
      } else {
        EXPECT_EQ(starts[s][k], theta[k]) << s << " " << k;
      }
    }
  }
  // Repeatable: a fixed seed.
  EXPECT_EQ(fitting::detail::Starts(parameters, theta, 2.5), starts);
  // Nothing to move at random: no reach, or no unbounded frequency.
  EXPECT_EQ(fitting::detail::Starts(parameters, theta, 0).size(), 2u);
  const std::vector<fitting::FitParameter> bounded(parameters.begin() + 2, parameters.begin() + 3);
  EXPECT_EQ(fitting::detail::Starts(bounded, {0.2}, 2.5).size(), 1u);
}

}  // namespace
