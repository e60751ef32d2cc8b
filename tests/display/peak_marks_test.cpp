// Peak marks without the window: the top of a sampled peak, the peak a
// click finds, and the marks as the plot draws them.
#include "display/peak_marks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(PeakTop, TheParabolaThroughTheThreeHighestPoints) {
  // An exact parabola, unevenly sampled: its vertex comes back exactly.
  const std::vector<double> f = {10.0, 10.7, 11.0, 11.2, 13.0};
  std::vector<double> y;
  for (double x : f) y.push_back(3 - 2 * (x - 10.9) * (x - 10.9));
  const display::PeakMark top = display::ParabolicPeak(f, y, 2);
  EXPECT_NEAR(top.frequency, 10.9, 1e-12);
  EXPECT_NEAR(top.intensity, 3, 1e-12);
  // No bend downwards, or no neighbour: the point itself.
  EXPECT_EQ(display::ParabolicPeak(f, std::vector<double>{1, 2, 3, 4, 5}, 2).frequency, 11.0);
  EXPECT_EQ(display::ParabolicPeak(f, y, 0).frequency, 10.0);
  EXPECT_EQ(display::ParabolicPeak(f, std::vector<double>{1, 2, 2, 2, 1}, 2).frequency, 11.0);  // a plateau
}

// A frame of 100 x 100 pixels over 0 .. 10 Hz and 0 .. 1: a pixel is 0.1 Hz.
display::PlotFrame Frame() {
  display::PlotFrame frame;
  frame.right = 100;
  frame.bottom = 100;
  frame.fRight = 10;
  return frame;
}

TEST(PeakNear, TheHighestMaximumWithinReachInsideThePlotArea) {
  const std::vector<double> f{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<double> drawn{0, 0.5, 0.2, 0.3, 0.3, 0.9, 0.1, 0.4, 0.4, 0.4, 0.2};
  const struct {
    const char* name;
    double x, radius;
    std::optional<std::size_t> peak;
  } cases[] = {
      {"the one maximum within reach", 12, 8, 1},
      {"none within reach", 25, 4, std::nullopt},
      {"of two within reach the higher", 30, 25, 5},
      {"a maximum with one equal neighbour", 30, 5, 3},
      {"the middle of a plateau is none", 80, 5, std::nullopt},
      {"the end points are none", 100, 5, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(display::PeakNear(Frame(), f, drawn, c.x, c.radius), c.peak) << c.name;
  // A peak above the plot area is not marked.
  display::PlotFrame low = Frame();
  low.vTop = 0.8;
  EXPECT_EQ(display::PeakNear(low, f, drawn, 50, 5), std::nullopt);
}

TEST(PeakMarks, AClickMarksTheNearestPeakAndMarksFollowTheirTraces) {
  using Outcome = display::PeakMarks::Outcome;
  // The spectrum peaks at 2 Hz with 0.8; a measured trace at 2.2 Hz with 2
  // units, drawn normalised to 1; a second trace further off.
  const std::vector<double> f{0, 1, 2, 3, 4}, spectrum{0, 0.2, 0.8, 0.2, 0}, fm{0.2, 1.2, 2.2, 3.2, 4.2},
      measured{0, 0.5, 2, 0.5, 0};
  std::vector<display::MarkableTrace> traces{{"", f, spectrum, 1}, {"sample.csv", fm, measured, 2}};
  display::PeakMarks marks;
  const display::PlotFrame frame = Frame();
  const struct {
    const char* what;
    double x, y;
    Outcome outcome;
  } clicks[] = {
      {"near both peaks, nearer the measured top in height", 21, 5, Outcome::Marked},
      {"the same peak again", 21, 0, Outcome::MarkedAlready},
      {"nearer the spectrum's top", 20, 25, Outcome::Marked},
      {"nothing within reach", 70, 50, Outcome::NoPeak},
  };
  for (const auto& c : clicks) {
    const auto revision = marks.Revision();
    EXPECT_EQ(marks.MarkAt(frame, c.x, c.y, traces, 8), c.outcome) << c.what;
    EXPECT_EQ(marks.Revision() != revision, c.outcome == Outcome::Marked) << c.what;
  }
  auto drawn = marks.Drawn(traces);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_DOUBLE_EQ(drawn[0].frequency, 2.2);
  EXPECT_DOUBLE_EQ(drawn[0].intensity, 1);  // as drawn: normalised
  EXPECT_DOUBLE_EQ(drawn[1].frequency, 2);
  EXPECT_DOUBLE_EQ(drawn[1].intensity, 0.8);

  // Drawn as they are, the measured mark stands at its own height; a trace
  // no longer shown takes its marks out of the drawing, not out of the list.
  traces[1].divisor = 1;
  EXPECT_DOUBLE_EQ(marks.Drawn(traces)[0].intensity, 2);
  EXPECT_EQ(marks.Drawn(std::span(traces).first(1)).size(), 1u);
  EXPECT_EQ(marks.Drawn(traces).size(), 2u);

  // A new run: the spectrum's marks go, the measured one stays.
  marks.ForgetSpectrum();
  drawn = marks.Drawn(traces);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_DOUBLE_EQ(drawn[0].frequency, 2.2);
  marks.RemoveLast();
  EXPECT_TRUE(marks.Empty());
  const auto revision = marks.Revision();
  marks.RemoveLast();
  marks.Clear();
  marks.ForgetSpectrum();
  EXPECT_EQ(marks.Revision(), revision);  // nothing left to change
}

}  // namespace
