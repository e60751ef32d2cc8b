// The spectrum plot on a recording canvas. The standard surface is 1000 x 800
// pixels with 5 % margins: Mx = 50, My = 40, ticks 5 pixels long, horizontal
// ticks every 100 pixels, vertical ticks every 80.
#include "display/draw_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "tests/display/recording_canvas.h"

namespace {

using display::Spins;
using display::Surface;
using testing_support::RecordedLine;
using testing_support::RecordingCanvas;
using Labels = std::vector<std::string>;

constexpr int W = 1000, H = 800, Mx = 50, My = 40;

struct Point {
  int x, y;
  friend bool operator==(const Point&, const Point&) = default;
};

std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.x << ", " << p.y << ")"; }

struct Plot {
  std::unique_ptr<engine::SpectrumTable> table = std::make_unique<engine::SpectrumTable>();
  engine::PlotSettings settings{.Title = "Title for Plot",
                                .XLabel = "X axis label (Frequency)",
                                .YLabel = "Y axis label (Intensity)",
                                .PENSIZE = 2,
                                .FONTTITLE = 17,
                                .FONTAXIS = 11,
                                .FONTSCALE = 7,
                                .XOFFSET = 5,
                                .YOFFSET = 5,
                                .Normalise = false};
  display::PlotInputs inputs;

  // A sweep from fmin in steps of finc, one point per intensity.
  Plot& Sweep(double fmin, double finc, const std::vector<double>& intensities) {
    table->PointCount = static_cast<std::int32_t>(intensities.size()) - 1;
    for (std::size_t k = 0; k < intensities.size(); ++k) {
      table->Frequency[k] = fmin + static_cast<double>(k) * finc;
      table->Intensity[k] = intensities[k];
    }
    inputs.FMIN = fmin;
    return *this;
  }

  // Draws and insists that no division by zero, invalid operation or
  // overflow happened on the way.
  RecordingCanvas Draw(int width = W, int height = H) const {
    RecordingCanvas canvas(width, height);
    std::feclearexcept(FE_ALL_EXCEPT);
    display::DrawPlot(canvas, *table, settings, inputs);
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0) << "arithmetic fault while drawing";
    return canvas;
  }
};

// What a drawing on the standard surface shows.
struct Reading {
  int axisRow = -1;       // the horizontal axis: the red line that ends at the right edge
  Labels frequencyLabels;  // below the horizontal axis, left to right
  Labels intensityLabels;  // right of the vertical axis, bottom to top
  std::vector<RecordedLine> trace;
};

Reading Read(const RecordingCanvas& canvas) {
  Reading r;
  for (const auto& line : canvas.LinesIn(display::kRed)) {
    if (line.y1 == line.y2 && line.x2 == canvas.Width()) r.axisRow = line.y1;
  }
  std::vector<testing_support::RecordedText> below, beside;
  for (const auto& text : canvas.texts) {
    if (text.y == r.axisRow + 10) below.push_back(text);
    if (text.x == Mx + 10) beside.push_back(text);
  }
  std::sort(below.begin(), below.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  std::sort(beside.begin(), beside.end(), [](const auto& a, const auto& b) { return a.y > b.y; });
  for (const auto& text : below) r.frequencyLabels.push_back(text.text);
  for (const auto& text : beside) r.intensityLabels.push_back(text.text);
  r.trace = canvas.LinesIn(display::kBlue);
  return r;
}

// The pen positions of the trace: its start, then the end of every blue line.
std::vector<Point> TracePoints(const RecordingCanvas& canvas) {
  const auto trace = canvas.LinesIn(display::kBlue);
  std::vector<Point> points;
  if (trace.empty()) return points;
  points.push_back({trace.front().x1, trace.front().y1});
  for (const auto& line : trace) points.push_back({line.x2, line.y2});
  return points;
}

// Spectra at 0, 1, ..., 10 Hz: Sx = 100 pixels per Hz, point k at x = 50 + 100 k.
TEST(DrawPlot, EachBaselineModePlacesAxisLabelsAndTrace) {
  const struct {
    const char* name;
    std::vector<double> intensities;
    int axisRow;
    Labels intensityLabels;
    int probe;  // a trace point and where it must be drawn
    Point at;
  } cases[] = {
      {"absorption: bottom, lowest tick unlabelled, peak 1 at 600 px",
       {0, 0.25, 0.5, 1, 0.5, 0.25, 0, 0, 0, 0, 0},
       760,
       {"0.08", "0.15", "0.23", "0.30", "0.38", "0.45", "0.53", "0.60", "0.68"},
       3,
       {350, 160}},
      {"dispersion reaching 50 %: centre, zero at mid-height, all ten labels",
       {0, 0.5, 1, 0.5, 0, -0.5, -0.25, 0, 0, 0, 0},
       360,
       {"-0.38", "-0.26", "-0.15", "-0.04", "0.07", "0.19", "0.30", "0.41", "0.52", "0.64"},
       5,
       {550, 560}},
      {"negative part of exactly 30 % of the top: centre",
       {0, -0.375, 0, 1.25, 0, 0, 0, 0, 0, 0, 0},
       360,
       {"-0.28", "-0.16", "-0.04", "0.08", "0.21", "0.33", "0.45", "0.57", "0.69", "0.82"},
       2,
       {250, 360}},
      {"negative part below 30 % of the top: bottom, minimum on the axis",
       {0, -0.2, 0, 1, 0, 0, 0, 0, 0, 0, 0},
       760,
       {"-0.06", "0.03", "0.12", "0.21", "0.30", "0.39", "0.48", "0.57", "0.66"},
       1,
       {150, 760}},
      {"entirely negative: axis at the bottom through the minimum, all ten labels",
       {-0.25, -0.5, -1, -0.5, -0.25, -0.25, -0.25, -0.25, -0.25, -0.25, -0.25},
       760,
       {"-0.75", "-0.69", "-0.64", "-0.58", "-0.52", "-0.47", "-0.41", "-0.36", "-0.30", "-0.24"},
       2,
       {250, 760}},
      {"negative under a top of exactly 0: drawn as entirely negative",
       {0, -0.5, -1, -0.5, 0, 0, 0, 0, 0, 0, 0},
       760,
       {"-0.75", "-0.68", "-0.60", "-0.52", "-0.45", "-0.37", "-0.30", "-0.22", "-0.15", "-0.07"},
       2,
       {250, 760}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plot plot;
    plot.Sweep(0, 1, c.intensities);
    const auto canvas = plot.Draw();
    const Reading r = Read(canvas);
    EXPECT_EQ(r.axisRow, c.axisRow);
    EXPECT_EQ(r.intensityLabels, c.intensityLabels);
    EXPECT_EQ(r.frequencyLabels.size(), 9u);
    // The axis, its ticks and labels all follow the base-line row.
    std::vector<RecordedLine> ticks;
    for (const auto& line : canvas.LinesIn(display::kRed)) {
      if (line.x1 == line.x2 && line.y1 == c.axisRow) ticks.push_back(line);
    }
    ASSERT_EQ(ticks.size(), 10u);
    EXPECT_EQ(ticks[9].x1, Mx + 900);
    EXPECT_EQ(ticks[9].y2, c.axisRow + 5);
    const auto points = TracePoints(canvas);
    ASSERT_EQ(points.size(), 10u);
    EXPECT_EQ(points[c.probe], c.at);
  }
}

TEST(DrawPlot, AxesTicksAndTickLabelsStandAtTheirPlaces) {
  const struct {
    const char* name;
    double FMIN;  // of the run; the table may have been left by an earlier one
    double tableStart, finc;
    double FNORM;
    Labels frequencyLabels;
    Labels intensityLabels;
  } cases[] = {
      {"a sweep from 100 Hz to 300 Hz, FNORM 5",
       100, 100, 20, 5,
       {"120.00", "140.00", "160.00", "180.00", "200.00", "220.00", "240.00", "260.00", "280.00"},
       {"0.50", "1.00", "1.50", "2.00", "2.50", "3.00", "3.50", "4.00", "4.50"}},
      {"a sweep across zero: signed labels and an unsigned zero",
       -50, -50, 10, 1,
       {"-40.00", "-30.00", "-20.00", "-10.00", "0.00", "10.00", "20.00", "30.00", "40.00"},
       {"0.30", "0.60", "0.90", "1.20", "1.50", "1.80", "2.10", "2.40", "2.70"}},
      {"labels count from the run's FMIN, not from the table's first point",
       1000, 0, 10, 1,
       {"1010.00", "1020.00", "1030.00", "1040.00", "1050.00", "1060.00", "1070.00", "1080.00", "1090.00"},
       {"0.30", "0.60", "0.90", "1.20", "1.50", "1.80", "2.10", "2.40", "2.70"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plot plot;
    plot.Sweep(c.tableStart, c.finc, {0, 1, 2, 3, 4, 3, 2, 1, 0, 0, 0});
    plot.inputs.FMIN = c.FMIN;
    plot.inputs.FNORM = c.FNORM;
    const auto canvas = plot.Draw();
    const Reading r = Read(canvas);
    EXPECT_EQ(r.frequencyLabels, c.frequencyLabels);
    EXPECT_EQ(r.intensityLabels, c.intensityLabels);

    const auto red = canvas.LinesIn(display::kRed);
    ASSERT_EQ(red.size(), 22u);
    EXPECT_EQ((std::vector<int>{red[0].x1, red[0].y1, red[0].x2, red[0].y2}), (std::vector<int>{Mx, My, Mx, H - My}));
    EXPECT_EQ((std::vector<int>{red[1].x1, red[1].y1, red[1].x2, red[1].y2}), (std::vector<int>{Mx, H - My, W, H - My}));
    for (int i = 1; i <= 10; ++i) {
      const auto& across = red[1 + i];
      EXPECT_EQ((std::vector<int>{across.x1, across.y1, across.x2, across.y2}),
                (std::vector<int>{Mx + (i - 1) * 100, H - My, Mx + (i - 1) * 100, H - My + 5}));
      const auto& up = red[11 + i];
      const int row = H - My - (i - 1) * 80;
      EXPECT_EQ((std::vector<int>{up.x1, up.y1, up.x2, up.y2}), (std::vector<int>{Mx, row, Mx - 5, row}));
      EXPECT_EQ(up.width, 2);
      if (i == 1) continue;
      const auto* below = canvas.FindText(c.frequencyLabels[i - 2]);
      ASSERT_NE(below, nullptr);
      EXPECT_EQ(Point(below->x, below->y), Point(Mx + (i - 1) * 100, H - My + 10));
      const auto* beside = canvas.FindText(c.intensityLabels[i - 2]);
      ASSERT_NE(beside, nullptr);
      EXPECT_EQ(Point(beside->x, beside->y), Point(Mx + 10, row));
    }
  }
}

TEST(DrawPlot, TraceMovesToTheFirstPointAndLeavesTheLastUnjoined) {
  Plot plot;
  plot.settings.PENSIZE = 3;
  plot.Sweep(0, 1, {0, 0.25, 0.5, 1, 0.5, 0.25, 0, 0, 0.125, 0.25, 0.5});
  const auto canvas = plot.Draw();
  const auto trace = canvas.LinesIn(display::kBlue);
  ASSERT_EQ(trace.size(), 9u);  // points 0 .. 9 joined, point 10 not
  EXPECT_EQ(Point(canvas.moves.back().x, canvas.moves.back().y), Point(Mx, 760));
  EXPECT_EQ(Point(trace.front().x1, trace.front().y1), Point(Mx, 760));
  EXPECT_EQ(Point(trace.front().x2, trace.front().y2), Point(150, 610));
  EXPECT_EQ(Point(trace.back().x2, trace.back().y2), Point(950, 610));
  for (const auto& line : trace) EXPECT_EQ(line.width, 3);
  EXPECT_EQ(canvas.lines.back().x2, 950);  // the trace is drawn last
}

TEST(DrawPlot, TwoSpinProgramPutsZeroFrequencyOnTheAxisWhenTheTraceStaysOnTheSurface) {
  // Ten 2 Hz steps: Sx = 1000 / 20 = 50 pixels per Hz.
  const struct {
    const char* name;
    Spins spins;
    double fmin;
    int firstX, lastJoinedX;
    const char* firstLabel;
  } cases[] = {
      {"two-spin, 5 to 25 Hz: a quarter of the width right of the axis", Spins::Two, 5, 300, 1200, "7.00"},
      {"three-spin, 5 to 25 Hz: on the axis", Spins::Three, 5, 50, 950, "7.00"},
      {"two-spin, -10 to 10 Hz: zero would put the start off the surface", Spins::Two, -10, 50, 950, "-8.00"},
      {"two-spin, start exactly at the left edge", Spins::Two, -1, 0, 900, "1.00"},
      {"two-spin, 0 to 20 Hz: on the axis", Spins::Two, 0, 50, 950, "2.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plot plot;
    plot.inputs.spins = c.spins;
    plot.Sweep(c.fmin, 2, {0, 1, 2, 3, 4, 3, 2, 1, 0, 0, 0});
    const auto canvas = plot.Draw();
    const auto points = TracePoints(canvas);
    ASSERT_EQ(points.size(), 10u);
    EXPECT_EQ(points.front().x, c.firstX);
    EXPECT_EQ(points.back().x, c.lastJoinedX);
    const auto* label = canvas.FindText(c.firstLabel);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x, Mx + 100);
  }
}

TEST(DrawPlot, TopFollowsNormaliseFnormPopulationsAndFlatSpectra) {
  const std::vector<double> peak4{0, 1, 2, 3, 4, 3, 2, 1, 0, 0, 0};
  const struct {
    const char* name;
    std::vector<double> intensities;  // the peak at point 4, x = 450
    double FNORM;
    bool allPopulations;
    bool normalise;
    const char* topLabel;
    int peakY;
  } cases[] = {
      {"FNORM 1.0 changes nothing: top 4 at f = 0.75", peak4, 1, false, false, "2.70", 160},
      {"FNORM 5 fixes the top with f = 1", peak4, 5, false, false, "4.50", 120},
      {"all populations observed: top 2.0", peak4, 1, true, false, "1.80", -840},
      {"normalised: the peak runs My above the top edge", peak4, 1, false, true, "0.90", -My},
      {"normalised: the bottom keeps its undivided value", {0, -0.2, 0, 0, 4, 0, 0, 0, 0, 0, 0}, 1, false, true, "0.88",
       -My},
      {"normalised under FNORM 5", peak4, 5, false, true, "4.50", 600},
      {"FNORM 64: 52.5 pixels above the bottom round to the even 52", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, 64, false,
       false, "57.60", 748},
      {"flat within 0.1: top raised to 2.0", {0.95, 0.95, 0.95, 0.95, 1, 0.95, 0.95, 0.95, 0.95, 0.95, 0.95},
       1, false, false, "1.42", 731},
      {"spread of exactly 0.1 counts as flat", {0, 0, 0, 0, 0.1, 0, 0, 0, 0, 0, 0}, 1, false, false, "1.35", 730},
      {"spread above 0.1 keeps its own top", {0, 0, 0, 0, 0.125, 0, 0, 0, 0, 0, 0}, 1, false, false, "0.08", 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plot plot;
    plot.Sweep(0, 1, c.intensities);
    plot.inputs.FNORM = c.FNORM;
    plot.inputs.AllPopulationsObserved = c.allPopulations;
    plot.settings.Normalise = c.normalise;
    const auto canvas = plot.Draw();
    const Reading r = Read(canvas);
    ASSERT_EQ(r.intensityLabels.size(), 9u);
    EXPECT_EQ(r.intensityLabels.back(), c.topLabel);
    EXPECT_EQ(TracePoints(canvas)[4], Point(450, c.peakY));
  }
}

TEST(DrawPlot, PageUsesThePrintedFontsAndTheTwoSpinLabelRow) {
  const struct {
    Spins spins;
    Surface surface;
    int xLabelRow;
    int axisFont, titleFont, scaleFont;
  } cases[] = {
      {Spins::Two, Surface::Window, H - 2 * My, 14, 14, 6},
      {Spins::Two, Surface::Page, H - 3 * My, 11, 17, 7},
      {Spins::Three, Surface::Window, H - My + 20, 14, 14, 6},
      {Spins::Three, Surface::Page, H - My + 20, 11, 17, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.spins == Spins::Two ? "two-spin " : "three-spin ")
                                    << (c.surface == Surface::Page ? "page" : "window"));
    Plot plot;
    plot.inputs.spins = c.spins;
    plot.inputs.surface = c.surface;
    plot.Sweep(0, 1, {0, 1, 2, 3, 4, 3, 2, 1, 0, 0, 0});
    const auto canvas = plot.Draw();
    const auto* yLabel = canvas.FindText("Y axis label (Intensity)");
    const auto* xLabel = canvas.FindText("X axis label (Frequency)");
    const auto* title = canvas.FindText("Title for Plot");
    ASSERT_TRUE(yLabel && xLabel && title);
    EXPECT_EQ(Point(yLabel->x, yLabel->y), Point(2 * Mx, H / 10));
    EXPECT_EQ(Point(xLabel->x, xLabel->y), Point(W - W / 4, c.xLabelRow));
    EXPECT_EQ(Point(title->x, title->y), Point(W / 3, 10));
    EXPECT_EQ(yLabel->fontSize, c.axisFont);
    EXPECT_EQ(xLabel->fontSize, c.axisFont);
    EXPECT_EQ(title->fontSize, c.titleFont);
    ASSERT_EQ(canvas.texts.size(), 3u + 9 + 9);
    for (std::size_t t = 3; t < canvas.texts.size(); ++t) EXPECT_EQ(canvas.texts[t].fontSize, c.scaleFont);
  }
}

// Tables that leave a span, a top or the point count without meaning. Each is
// drawn without an arithmetic fault and without reading outside the table;
// a zero span is taken as one unit.
TEST(DrawPlot, DegenerateTablesDrawAxesAndLabelsWithoutFaults) {
  const struct {
    const char* name;
    std::function<void(Plot&)> prepare;
    int axisRow;
    const char* firstFrequencyLabel;
    const char* lastFrequencyLabel;
    Labels intensityLabels;  // lowest and highest
    std::size_t intensityLabelCount;
    std::size_t traceLines;
    std::optional<Point> tracePoint;  // where the trace starts
  } cases[] = {
      {"single point: 1 Hz span from FMIN, no line",
       [](Plot& p) { p.Sweep(5, 1, {0.3}); }, 760, "5.10", "5.90", {"0.35", "1.37"}, 9, 0, std::nullopt},
      {"zero frequency span: the trace stands on the axis",
       [](Plot& p) { p.Sweep(7, 0, {0, 1, 2, 1, 0}); }, 760, "7.10", "7.90", {"0.15", "1.35"}, 9, 3, Point{Mx, 760}},
      {"flat at exactly 2: zero intensity span after raising the top",
       [](Plot& p) { p.Sweep(0, 1, std::vector<double>(11, 2.0)); }, 760, "1.00", "9.00", {"1.58", "2.17"}, 9, 9,
       Point{Mx, 760}},
      {"normalising with a maximum of exactly 0: drawn undivided",
       [](Plot& p) {
         p.Sweep(0, 1, {0, -0.5, -1, -0.5, 0, 0, 0, 0, 0, 0, 0});
         p.settings.Normalise = true;
       },
       360, "1.00", "9.00", {"-1.00", "0.80"}, 10, 9, Point{Mx, 360}},
      {"negative point count: no points read, range 0 to 2",
       [](Plot& p) {
         p.Sweep(3, 1, {7, 8, 9});
         p.table->PointCount = -3;
       },
       760, "3.10", "3.90", {"0.15", "1.35"}, 9, 0, std::nullopt},
      {"count beyond the table: only its 25001 points",
       [](Plot& p) {
         std::vector<double> zigzag(engine::MaxPointCount + 1);
         for (std::size_t k = 0; k < zigzag.size(); ++k) zigzag[k] = static_cast<double>(k % 2);
         p.Sweep(0, 1, zigzag);
         p.table->PointCount = 30000;
       },
       760, "2500.00", "22500.00", {"0.08", "0.68"}, 9, engine::MaxPointCount - 1, Point{Mx, 760}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plot plot;
    c.prepare(plot);
    const auto canvas = plot.Draw();
    const Reading r = Read(canvas);
    EXPECT_EQ(r.axisRow, c.axisRow);
    ASSERT_EQ(r.frequencyLabels.size(), 9u);
    EXPECT_EQ(r.frequencyLabels.front(), c.firstFrequencyLabel);
    EXPECT_EQ(r.frequencyLabels.back(), c.lastFrequencyLabel);
    ASSERT_EQ(r.intensityLabels.size(), c.intensityLabelCount);
    EXPECT_EQ((Labels{r.intensityLabels.front(), r.intensityLabels.back()}), c.intensityLabels);
    EXPECT_EQ(r.trace.size(), c.traceLines);
    if (c.tracePoint) {
      ASSERT_FALSE(r.trace.empty());
      EXPECT_EQ(Point(r.trace.front().x1, r.trace.front().y1), *c.tracePoint);
    }
  }
}

TEST(DrawPlot, FarOffPointsAreHeldNearTheSurfaceAndEmptySurfacesDrawWithoutFaults) {
  // Entries that a failed run left behind, far off the sweep of the new count.
  Plot plot;
  plot.Sweep(0, 1, {0, 1, 2, 3, 4, 3, 2, 1, 0, 0, 0});
  for (int k = 5; k <= 9; ++k) plot.table->Frequency[k] = 1e200;
  const auto points = TracePoints(plot.Draw());
  ASSERT_EQ(points.size(), 10u);
  EXPECT_EQ(points[4], Point(450, 160));  // top 4 at f = 0.75: 600 px above the axis
  EXPECT_GT(points[5].x, 1'000'000);
  EXPECT_LT(points[5].x, 100'000'000);

  for (const auto& [width, height] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{150, 0}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    const auto canvas = plot.Draw(width, height);
    EXPECT_EQ(canvas.LinesIn(display::kRed).size(), 22u);
  }
}

TEST(DrawPlot, OverflowingScalesAreAnErrorBeforeAnythingIsDrawn) {
  const struct {
    const char* name;
    std::vector<double> frequencies, intensities;
  } cases[] = {
      {"intensity span beyond the largest double", {0, 1}, {-1e308, 1e308}},
      {"frequency span beyond the largest double", {-1e308, 1e308}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plot plot;
    plot.Sweep(0, 1, c.intensities);
    for (std::size_t k = 0; k < c.frequencies.size(); ++k) plot.table->Frequency[k] = c.frequencies[k];
    RecordingCanvas canvas(W, H);
    EXPECT_THROW(display::DrawPlot(canvas, *plot.table, plot.settings, plot.inputs), engine::ArithmeticError);
    EXPECT_TRUE(canvas.lines.empty() && canvas.texts.empty() && canvas.moves.empty());
  }
}

}  // namespace
