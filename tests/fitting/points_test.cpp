// The measured points a fit compares and the noise they show.
#include "fitting/points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using fitting::detail::NoiseLevel;

// Two Lorentzian lines, heights 1 and 0.6, half width 0.3 Hz, on 1201
// points 0.02 Hz apart: the lines take a minority of the points.
std::vector<double> TwoLines() {
  std::vector<double> y;
  for (int k = 0; k <= 1200; ++k) {
    const double x = -12 + 0.02 * k, a = x + 2, b = x - 3;
    y.push_back(0.09 / (a * a + 0.09) + 0.6 * 0.09 / (b * b + 0.09));
  }
  return y;
}

// The noise the points show is the noise they were made with, whatever its
// size against the lines, and the lines themselves do not count.
TEST(FitPoints, NoiseOfKnownSize) {
  for (const double sigma : {1e-3, 1e-2, 5e-2}) {
    for (const unsigned seed : {1u, 2u, 3u}) {
      std::vector<double> y = TwoLines();
      std::mt19937_64 random(seed);
      std::normal_distribution<double> gauss(0, sigma);
      for (double& v : y) v += gauss(random);
      EXPECT_NEAR(NoiseLevel(y) / sigma, 1, 0.1) << "sigma " << sigma << ", seed " << seed;
    }
  }
}

// Where most points are exactly zero (a baseline written as zeros) the
// median of the second differences says nothing; the estimate must not
// fall to its floor, which would call every fit of such data a misfit.
TEST(FitPoints, NoiseOfDataWrittenAsZerosIsNotTheFloor) {
  std::vector<double> y = TwoLines();
  for (double& v : y) {
    if (v < 0.01) v = 0;
  }
  EXPECT_GT(NoiseLevel(y), 1e3 * fitting::detail::kExact);
  // Too few points for a second difference: the floor.
  EXPECT_EQ(NoiseLevel(std::vector<double>{1, 2}), fitting::detail::kExact);
}

// Falling frequencies with uneven gaps, restricted to a range: the points
// come rising, each knowing its place in the file, scaled to a largest
// magnitude of 1 inside the range.
TEST(FitPoints, RangeOrderAndScale) {
  const fitting::MeasuredData data{{5, 4, 3.5, 3, 1, 0}, {9, -4, 1, 2, 0.5, 7}};
  fitting::FitOptions options;
  options.ranges = {std::pair{4.2, 0.5}};
  const auto points = fitting::detail::PreparePoints(data, options, 2);
  EXPECT_EQ(points.x, (std::vector<double>{1, 3, 3.5, 4}));
  EXPECT_EQ(points.index, (std::vector<std::size_t>{4, 3, 2, 1}));
  EXPECT_EQ(points.yUnit, 4);
  EXPECT_EQ(points.y, (std::vector<double>{0.125, 0.5, 0.25, -1}));
  EXPECT_EQ(points.spacing, 0.5);  // the median gap, not the mean
  EXPECT_EQ(points.span, 3);
}

}  // namespace
