// The peak list: known Lorentzian lines found where they are, to a fraction
// of a step, with their widths to a few per cent; what counts as a peak above
// the noise; negative-going and dispersion traces; the CSV it is written as.
#include "analysis/peaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using analysis::FindPeaks;
using analysis::Peak;

struct Line {
  double centre, height, fwhh;
  bool dispersion = false;
};

// The lines on the grid x: absorption L(u) = h / (1 + u²) or dispersion
// h u / (1 + u²), u = (centre - f) / (fwhh / 2).
std::vector<double> Spectrum(const std::vector<double>& x, const std::vector<Line>& lines) {
  std::vector<double> y(x.size(), 0.0);
  for (std::size_t k = 0; k < x.size(); ++k) {
    for (const Line& line : lines) {
      const double u = (line.centre - x[k]) / (line.fwhh / 2);
      y[k] += line.height * (line.dispersion ? u : 1.0) / (1 + u * u);
    }
  }
  return y;
}

std::vector<double> Grid(double from, double to, double step) {
  std::vector<double> x;
  const auto n = static_cast<std::size_t>(std::llround((to - from) / step));
  for (std::size_t k = 0; k <= n; ++k) x.push_back(from + static_cast<double>(k) * step);
  return x;
}

std::vector<double> Reversed(std::vector<double> x) { return {x.rbegin(), x.rend()}; }

TEST(FindPeaks, FindsLorentziansToAFractionOfTheStepAndTheirWidths) {
  const struct {
    const char* name;
    std::vector<double> x;
    std::vector<Line> lines;  // in the order of the points
    double widthTolerance, heightTolerance;  // relative
    std::vector<double> tops = {};  // where the trace's tops lie, when not at the centres
  } cases[] = {
      // Centres between the points; widths of 4 and 12 steps.
      {"two lines, even grid", Grid(0, 100, 0.25), {{30.1, 1.0, 1.0}, {70.37, 0.3, 3.0}}, 0.03, 0.01},
      // A sweep from high to low frequency.
      {"descending grid", Reversed(Grid(-100, 0, 0.25)), {{-40.13, 2.0, 1.5}}, 0.03, 0.01},
      // A line 2.5 steps wide, the narrowest a sweep resolves usefully: its
      // top exact, its half-height points interpolated across a whole step.
      {"narrow line", Grid(0, 50, 0.2), {{25.07, 1.0, 0.5}}, 0.08, 0.01},
      // A doublet resolved to about a third of its height: each line's
      // neighbour lifts its top, narrows its inner half and pulls the top
      // 0.0069 Hz towards it (its slope there over the line's curvature).
      {"close doublet", Grid(0, 40, 0.05), {{19.0, 1.0, 1.0}, {21.0, 1.0, 1.0}}, 0.1, 0.12, {19.0069, 20.9931}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double step = std::fabs(c.x[1] - c.x[0]);
    const std::vector<Peak> peaks = FindPeaks(c.x, Spectrum(c.x, c.lines));
    ASSERT_EQ(peaks.size(), c.lines.size());
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      const Line& line = c.lines[i];
      EXPECT_NEAR(peaks[i].position, c.tops.empty() ? line.centre : c.tops[i], 0.1 * step);
      ASSERT_TRUE(peaks[i].fwhh.has_value());
      EXPECT_NEAR(*peaks[i].fwhh, line.fwhh, c.widthTolerance * line.fwhh);
      EXPECT_NEAR(peaks[i].height, line.height, c.heightTolerance * line.height);
    }
  }
}

TEST(FindPeaks, FindsAGaussianLineToAFewPerCent) {
  // A Gaussian of full width 1.2 at 4.8 points per width, centred between points.
  const std::vector<double> x = Grid(0, 20, 0.25);
  std::vector<double> y;
  const double sigma = 1.2 / (2 * std::sqrt(2 * std::log(2.0)));
  for (const double f : x) y.push_back(std::exp(-(f - 10.07) * (f - 10.07) / (2 * sigma * sigma)));
  const std::vector<Peak> peaks = FindPeaks(x, y);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_NEAR(peaks[0].position, 10.07, 0.025);
  EXPECT_NEAR(peaks[0].height, 1.0, 0.03);
  EXPECT_NEAR(*peaks[0].fwhh, 1.2, 0.04 * 1.2);
}

TEST(FindPeaks, KeepsLinesOnAnUnevenGrid) {
  // Measured points a little uneven, as a converted file may hold them.
  std::vector<double> x;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(-0.05, 0.05);
  for (int k = 0; k <= 400; ++k) x.push_back(k * 0.25 + jitter(random));
  const std::vector<Peak> peaks = FindPeaks(x, Spectrum(x, {{50.05, 1.0, 2.0}}));
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_NEAR(peaks[0].position, 50.05, 0.05);
  EXPECT_NEAR(*peaks[0].fwhh, 2.0, 0.06);
}

TEST(FindPeaks, CountsOnlyWhatStandsAboveOnePerCentOfTheLargestMagnitude) {
  const std::vector<double> x = Grid(0, 100, 0.1);
  // A line of 0.5 % stays out, one of 2 % is listed.
  EXPECT_EQ(FindPeaks(x, Spectrum(x, {{30, 1.0, 1.0}, {60, 0.005, 1.0}})).size(), 1u);
  EXPECT_EQ(FindPeaks(x, Spectrum(x, {{30, 1.0, 1.0}, {60, 0.02, 1.0}})).size(), 2u);

  // Noise of 0.2 % of the line puts wiggles on its flanks and top and many
  // small maxima on the baseline; none of them is a peak.
  std::vector<double> y = Spectrum(x, {{40.03, 1.0, 2.0}});
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0, 0.002);
  for (double& v : y) v += noise(random);
  const std::vector<Peak> peaks = FindPeaks(x, y);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_NEAR(peaks[0].position, 40.03, 0.05);
  EXPECT_NEAR(*peaks[0].fwhh, 2.0, 0.1);
}

TEST(FindPeaks, ListsNegativeGoingLinesWithTheirDepthAndDispersionAsTwoLobes) {
  const std::vector<double> x = Grid(0, 100, 0.1);
  // An inverted line: one peak of negative height, its width at half depth.
  const std::vector<Peak> inverted = FindPeaks(x, Spectrum(x, {{50.02, -2.0, 2.0}}));
  ASSERT_EQ(inverted.size(), 1u);
  EXPECT_NEAR(inverted[0].position, 50.02, 0.01);
  EXPECT_NEAR(inverted[0].height, -2.0, 0.01);
  EXPECT_NEAR(*inverted[0].fwhh, 2.0, 0.06);

  // A dispersion line centred at 50 with a full width of 4: lobes at 48
  // (up) and 52 (down), each half the absorption's height.
  const std::vector<Peak> lobes = FindPeaks(x, Spectrum(x, {{50.0, 1.0, 4.0, true}}));
  ASSERT_EQ(lobes.size(), 2u);
  EXPECT_NEAR(lobes[0].position, 48.0, 0.01);
  EXPECT_NEAR(lobes[0].height, 0.5, 0.01);
  EXPECT_NEAR(lobes[1].position, 52.0, 0.01);
  EXPECT_NEAR(lobes[1].height, -0.5, 0.01);
}

TEST(FindPeaks, TakesAWidthFromOneSideOrNoneWhereTheOtherIsCutOff) {
  const std::vector<double> x = Grid(0, 20, 0.1);
  // A line whose top is 1.5 half widths from the end: its low side falls
  // to half, the high side ends first; the width is twice the low half.
  const std::vector<Peak> edge = FindPeaks(x, Spectrum(x, {{19.5, 1.0, 2.0}}));
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_NEAR(*edge[0].fwhh, 2.0, 0.06);
  // A line wider than the data on both sides: no width.
  const std::vector<Peak> wide = FindPeaks(x, Spectrum(x, {{10.03, 1.0, 60.0}}));
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_FALSE(wide[0].fwhh.has_value());

  // No peaks in a trace without a top inside it: a flank, a constant, too short.
  EXPECT_TRUE(FindPeaks(x, Spectrum(x, {{-5, 1.0, 2.0}})).empty());
  EXPECT_TRUE(FindPeaks(x, std::vector<double>(x.size(), 0.5)).empty());
  EXPECT_TRUE(FindPeaks(std::vector<double>{1, 2}, std::vector<double>{0, 1}).empty());
}

TEST(PeakListCsv, WritesTheHeaderAndLeavesUnknownValuesEmpty) {
  const std::vector<Peak> peaks{{2890.5, 1.25, 1.5}, {2900, -0.5, std::nullopt}};
  EXPECT_EQ(analysis::PeakListCsv(peaks, 0),
            "position_hz,position_ppm,height,fwhh_hz\n2890.5,,1.25,1.5\n2900,,-0.5,\n");
  EXPECT_EQ(analysis::PeakListCsv(peaks, 400),
            "position_hz,position_ppm,height,fwhh_hz\n2890.5,7.22625,1.25,1.5\n2900,7.25,-0.5,\n");
  EXPECT_EQ(analysis::PeakListCsv({}, 400), "position_hz,position_ppm,height,fwhh_hz\n");
}

}  // namespace
