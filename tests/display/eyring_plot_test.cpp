// The Eyring plot and a stack of spectra with their fits, on a recording
// canvas: every point, bar and line where its values put it.
#include "display/eyring_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "display/stack_plot.h"
#include "engine/errors.h"
#include "tests/display/recording_canvas.h"

namespace {

using testing_support::RecordingCanvas;

// Three rates on a line of slope -7000 K, one point without an error bar.
display::EyringPlot Plot() {
  display::EyringPlot plot;
  plot.intercept = 21;
  plot.slope = -7000;
  plot.lineFrom = 1.0 / 345;
  plot.lineTo = 1.0 / 270;
  for (const double kelvin : {270.0, 300.0, 345.0}) {
    plot.points.push_back({1 / kelvin, plot.intercept + plot.slope / kelvin + 0.05, kelvin == 300 ? 0 : 0.1});
  }
  return plot;
}

TEST(EyringPlot, PointsBarsAndLineStandWhereTheirValuesPutThem) {
  const display::EyringPlot plot = Plot();
  for (const double ppi : {96.0, 600.0}) {
    SCOPED_TRACE(ppi);
    RecordingCanvas canvas(static_cast<int>(12.5 * ppi), static_cast<int>(8.33 * ppi), ppi);
    engine::PlotSettings settings = testing_support::DesignedSettings();
    settings.XLabel = "1/T (1/K)";
    settings.YLabel = "ln(k/T)";
    const display::PlotFrame frame = display::DrawEyringPlot(canvas, plot, settings, {});
    const double pixel = ppi / 96;

    // The line: through intercept + slope x at the ends of its segment,
    // which spans every point with a margin.
    const auto line = canvas.LinesIn(display::kBlue);
    ASSERT_FALSE(line.empty());
    double leftmost = INFINITY, rightmost = -INFINITY;
    for (const auto& segment : line) {
      if (segment.y1 < frame.top || segment.y2 < frame.top) continue;  // the legend's sample
      for (const double x : {segment.x1, segment.x2}) {
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
      }
      const double x = frame.FrequencyAt(segment.x2);
      EXPECT_NEAR(frame.IntensityAt(segment.y2), plot.intercept + plot.slope * x, 1e-3);
    }
    ASSERT_TRUE(std::isfinite(leftmost));
    EXPECT_LT(leftmost, frame.X(1.0 / 345) - 5 * pixel);
    EXPECT_GT(rightmost, frame.X(1.0 / 270) + 5 * pixel);

    // Each point: a diamond about it; a bar from value - error to value + error.
    const auto green = canvas.LinesIn(display::kMeasuredColour);
    for (const auto& point : plot.points) {
      const double px = frame.X(point.inverseKelvin), py = frame.Y(point.value);
      EXPECT_GT(px, frame.left);
      EXPECT_LT(px, frame.right);
      int corners = 0, bars = 0;
      for (const auto& l : green) {
        corners += std::abs(l.x2 - px) < 1e-9 && std::abs(std::abs(l.y2 - py) - 5 * pixel) < 1e-9;
        bars += std::abs(l.x1 - px) < 1e-9 && std::abs(l.x2 - px) < 1e-9 &&
                std::abs(l.y1 - frame.Y(point.value + point.error)) < 1e-9 &&
                std::abs(l.y2 - frame.Y(point.value - point.error)) < 1e-9;
      }
      EXPECT_EQ(corners, 2) << point.inverseKelvin;
      EXPECT_EQ(bars, point.error > 0 ? 1 : 0) << point.inverseKelvin;
      // The bar inside the plot area.
      EXPECT_GT(frame.Y(point.value - point.error), frame.top);
      EXPECT_LT(frame.Y(point.value - point.error), frame.bottom);
      EXPECT_GT(frame.Y(point.value + point.error), frame.top);
    }
    // The 1/T axis along the bottom, though ln(k/T) crosses zero.
    bool axis = false;
    for (const auto& l : canvas.LinesIn(display::kRed)) {
      axis = axis || (l.y1 == frame.bottom && l.y2 == frame.bottom && l.x1 == frame.left && l.x2 == frame.right);
    }
    EXPECT_TRUE(axis);
    ASSERT_NE(canvas.FindText("global fit"), nullptr);
    ASSERT_NE(canvas.FindText("separate fits"), nullptr);
    ASSERT_NE(canvas.FindText("1/T (1/K)"), nullptr);
    for (std::size_t i = 0; i < canvas.texts.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        EXPECT_FALSE(canvas.texts[i].Overlaps(canvas.texts[j]))
            << canvas.texts[i].text << " over " << canvas.texts[j].text;
      }
    }
  }
}

TEST(EyringPlot, ALineThatIsNoNumberIsAnError) {
  display::EyringPlot plot = Plot();
  plot.slope = std::numeric_limits<double>::quiet_NaN();
  RecordingCanvas canvas(1200, 800);
  EXPECT_THROW(display::DrawEyringPlot(canvas, plot, testing_support::DesignedSettings(), {}), engine::Error);
  EXPECT_TRUE(canvas.lines.empty());
}

// A stack of spectra each with its fit: the fit on its spectrum's row and
// scale, one label a row.
TEST(StackPlot, AFitStandsOnTheRowOfItsSpectrum) {
  const std::vector<double> x{0, 1, 2, 3, 4};
  const std::vector<double> measured[2] = {{0, 2, 4, 2, 0}, {0, 10, 20, 10, 0}};
  const std::vector<double> fitted[2] = {{0, 1, 3, 1, 0}, {0, 5, 15, 5, 0}};
  std::vector<display::Trace> traces;
  for (int j = 0; j < 2; ++j) {
    traces.push_back(display::StackTrace(x, measured[j], "T", 270 + 30 * j));
    traces.back().colour = display::kMeasuredColour;
    display::Trace fit{x, fitted[j], display::kBlue, "", true, true};
    fit.sameRow = true;
    traces.push_back(fit);
  }
  display::PlotInputs inputs;
  inputs.stacked = true;
  RecordingCanvas canvas(1200, 800);
  const display::PlotFrame frame = display::DrawTraces(canvas, traces, testing_support::DesignedSettings(), inputs);
  // Row j: its baseline kStackStep * j, each trace over the measured one's largest value.
  const auto blue = canvas.LinesIn(display::kBlue);
  ASSERT_EQ(blue.size(), 8u);
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 4; ++i) {
      const auto& segment = blue[static_cast<std::size_t>(4 * j + i)];
      const double expected = display::kStackStep * j + fitted[j][static_cast<std::size_t>(i) + 1] / measured[j][2];
      EXPECT_NEAR(frame.IntensityAt(segment.y2), expected, 1e-9) << j << " " << i;
    }
  }
  // Two rows: the top leaves room for two, and each has its label.
  EXPECT_LT(frame.vTop, display::kStackStep * 2 + 1);
  EXPECT_NE(canvas.FindText("T=270"), nullptr);
  EXPECT_NE(canvas.FindText("T=300"), nullptr);
  int labels = 0;
  for (const auto& text : canvas.texts) labels += text.text.starts_with("T=");
  EXPECT_EQ(labels, 2);
}

}  // namespace
