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
  for (std::size_t i = 1; i < stage.x.size(); ++i) EXPECT_LE(stage.x[i] - stage.x[i - 1], w / 4 + step);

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
