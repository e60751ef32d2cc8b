// The parts of the plot on their own: the vertical scale and the base line,
// the values at the edges of the plot area, the ticks that the labels leave
// room for, the rows of texts at the top, the plot area, clipping and the
// peak marks. Texts are measured as the recording canvas measures them: a
// character of 0.65 em, a line of 1.2 em (at 96 dpi in 6 points: 5.2 and
// 9.6 pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/plot_frame.h"
#include "display/plot_marks.h"
#include "display/plot_metrics.h"
#include "display/plot_scale.h"
#include "display/plot_text_layout.h"
#include "display/plot_ticks.h"
#include "engine/errors.h"
#include "tests/display/recording_canvas.h"

namespace {

using display::Baseline;
using testing_support::RecordingCanvas;

display::PlotInputs With(void (*set)(display::PlotInputs&)) {
  display::PlotInputs inputs;
  set(inputs);
  return inputs;
}

TEST(VerticalRange, HeadRoomFixedTopsStacksNarrowRangesAndTheBaseLine) {
  const auto none = [](display::PlotInputs&) {};
  const struct {
    const char* name;
    double low, high;
    std::size_t traces;
    bool normalise;
    display::PlotInputs inputs;
    double bottom, top, fill;
    Baseline baseline;
  } cases[] = {
      {"absorption: a quarter of head-room", 0, 1, 1, false, With(none), 0, 1, 0.75, Baseline::Bottom},
      {"normalised: up to 1 at least, no head-room", 0, 0.5, 1, true, With(none), 0, 1, 1, Baseline::Bottom},
      {"FNORM above 1 is the top", 0, 1, 1, false, With([](auto& in) { in.FNORM = 5; }), 0, 5, 1, Baseline::Bottom},
      {"FNORM of exactly 1 is no fixed top", 0, 0.5, 1, false, With([](auto& in) { in.FNORM = 1; }), 0, 0.5, 0.75,
       Baseline::Bottom},
      {"all populations: up to 2", 0, 1.5, 1, false, With([](auto& in) { in.AllPopulationsObserved = true; }), 0, 2, 1,
       Baseline::Bottom},
      {"a stack of three: from zero to the top of the last", 0.1, 2.6, 3, false,
       With([](auto& in) { in.stacked = true; }), 0, 3.5, 0.95, Baseline::Bottom},
      {"a stack of none", 0, 0, 0, false, With([](auto& in) { in.stacked = true; }), 0, 1, 0.95, Baseline::Bottom},
      {"constant: a range of 2 above it", 3, 3, 1, false, With(none), 3, 5, 0.75, Baseline::Bottom},
      {"constant below -2: up to 2", -3, -3, 1, false, With(none), -3, 2, 0.75, Baseline::Centre},
      {"a step of 1e-15 on 1: a range of 1e-10", 1, 1 + 1e-15, 1, false, With(none), 1, 1 + 1e-10, 0.75,
       Baseline::Bottom},
      {"1e-300: no narrower than 1e-290", 0, 1e-300, 1, false, With(none), 0, 1e-290, 0.75, Baseline::Bottom},
      {"a negative part of exactly 30 %: zero in the middle", -0.375, 1.25, 1, false, With(none), -0.375, 1.25, 0.75,
       Baseline::Centre},
      {"a negative part under 30 %: at the bottom", -0.2, 1, 1, false, With(none), -0.2, 1, 0.75, Baseline::Bottom},
      {"entirely negative: at the bottom", -1, -0.25, 1, false, With(none), -1, -0.25, 0.75, Baseline::Bottom},
      {"a top of 0 over negative values: at the bottom", -1, 0, 1, false, With(none), -1, 0, 0.75, Baseline::Bottom},
      {"a view keeps the base line at the bottom", -1, 1, 1, false, With([](auto& in) {
         in.view = display::PlotView{0, 1, -1, 1};
       }),
       -1, 1, 0.75, Baseline::Bottom},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const display::TraceExtent extent{true, c.low, c.high, 0, 1};
    const display::VerticalRange r = display::VerticalRangeOf(extent, c.traces, c.normalise, c.inputs);
    EXPECT_EQ(r.bottom, c.bottom);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.fill, c.fill);
    EXPECT_EQ(r.baseline, c.baseline);
  }
}

// Each trace on its own scale, the extremes over all of them as drawn.
TEST(ScaledTraces, NormaliseEachTraceOnItsOwnAndStackThemAbove) {
  const std::vector<double> f1{1, 2, 3}, y1{0, 2, -4}, f2{0, 5}, y2{0, 0}, y3{1, 3, 2, 99};  // y3: a point too many
  const std::vector<display::Trace> traces{{f1, y1, display::kBlue, "a", true},
                                           {f2, y2, display::kBlue, "zeros", true},
                                           {f1, y3, display::kBlue, "kept", false}};
  const struct {
    const char* name;
    bool normalise, stacked;
    std::vector<double> divisors;
    double low, high;
  } cases[] = {
      {"as they are", false, false, {1, 1, 1}, -4, 3},
      {"normalised: those that take it", true, false, {4, 1, 1}, -1, 3},
      {"stacked: every one, each a step above", false, true, {4, 1, 3}, -1, 2.5 + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const display::ScaledTraces scaled = display::ScaleTraces(traces, c.normalise, c.stacked);
    ASSERT_EQ(scaled.traces.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(scaled.traces[i].divisor, c.divisors[i]) << i;
    EXPECT_EQ(scaled.traces[2].intensity.size(), 3u);  // only the points with a frequency
    EXPECT_EQ(scaled.extent.low, c.low);
    EXPECT_EQ(scaled.extent.high, c.high);
    EXPECT_EQ(scaled.extent.fLow, 0);
    EXPECT_EQ(scaled.extent.fHigh, 5);
  }
  EXPECT_FALSE(display::ScaleTraces({}, true, false).extent.any);
}

// The values at the edges of a plot area from 100 to 300 pixels down.
TEST(FrameValues, SweepAcrossTheAreaZeroOnItsRowAndTheAxisWhereZeroIs) {
  const struct {
    const char* name;
    std::vector<double> f;
    display::VerticalRange range;
    display::Spins spins;
    std::optional<display::PlotView> view;
    double fLeft, fRight, vBottom, vTop, axisRow;
  } cases[] = {
      {"the whole sweep, a quarter of head-room",
       {600, 640},
       {0, 3, 0.75, Baseline::Bottom},
       display::Spins::Three,
       {},
       600,
       640,
       0,
       4,
       300},
      {"two spins from zero frequency",
       {5, 25},
       {0, 3, 0.75, Baseline::Bottom},
       display::Spins::Two,
       {},
       0,
       25,
       0,
       4,
       300},
      {"two spins, a sweep from below zero",
       {-5, 25},
       {0, 3, 0.75, Baseline::Bottom},
       display::Spins::Two,
       {},
       -5,
       25,
       0,
       4,
       300},
      {"one point: a span of 1", {7, 7}, {0, 3, 0.75, Baseline::Bottom}, display::Spins::Three, {}, 7, 8, 0, 4, 300},
      {"centred: zero on the middle row, the larger excursion taking the head-room",
       {0, 1},
       {-1, 3, 0.75, Baseline::Centre},
       display::Spins::Three,
       {},
       0,
       1,
       -4,
       4,
       200},
      {"a view through zero: the axis on a whole pixel",
       {0, 1},
       {0, 1, 1, Baseline::Bottom},
       display::Spins::Three,
       display::PlotView{2, 3, -0.3, 0.7},
       2,
       3,
       -0.3,
       0.7,
       240},
      {"a view above zero: the axis at the bottom",
       {0, 1},
       {0, 1, 1, Baseline::Bottom},
       display::Spins::Three,
       display::PlotView{2, 3, 0.3, 0.7},
       2,
       3,
       0.3,
       0.7,
       300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> y(c.f.size(), 0.5);
    const std::vector<display::Trace> traces{{c.f, y, display::kBlue, ""}};
    const display::ScaledTraces scaled = display::ScaleTraces(traces, false, false);
    display::PlotFrame frame;
    frame.left = 50;
    frame.right = 450;
    frame.top = 100;
    frame.bottom = 300;
    display::SetFrameValues(frame, scaled, c.range, c.spins, c.view);
    EXPECT_EQ(frame.fLeft, c.fLeft);
    EXPECT_EQ(frame.fRight, c.fRight);
    EXPECT_DOUBLE_EQ(frame.vBottom, c.vBottom);
    EXPECT_DOUBLE_EQ(frame.vTop, c.vTop);
    EXPECT_DOUBLE_EQ(display::AxisRow(frame, c.range.baseline, c.view.has_value()), c.axisRow);
  }
}

// Frequency steps grow until every label with a gap of 10 fits between its
// neighbours; intensity steps keep one and a half label lines apart.
TEST(Ticks, StepsLeaveRoomForTheirLabels) {
  const RecordingCanvas canvas(1000, 800);
  const struct {
    const char* name;
    double widthPixels, fLeft, fRight;
    std::vector<double> values;
    std::vector<std::string> texts;
  } frequency[] = {
      {"wide: about ten",
       1000,
       600,
       640,
       {600, 605, 610, 615, 620, 625, 630, 635, 640},
       {"600", "605", "610", "615", "620", "625", "630", "635", "640"}},
      {"narrow: 25.6 pixels a label", 100, 600, 640, {600, 620, 640}, {"600", "620", "640"}},
      {"narrower still: whole numbers", 50, 0, 1, {0, 1}, {"0", "1"}},
      {"a view of tenths",
       1000,
       0.03,
       0.97,
       {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9},
       {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}},
  };
  for (const auto& c : frequency) {
    SCOPED_TRACE(c.name);
    display::PlotFrame frame;
    frame.right = c.widthPixels;
    frame.fLeft = c.fLeft;
    frame.fRight = c.fRight;
    const display::AxisTicks ticks = display::FrequencyTicks(frame, canvas, 6, 10);
    ASSERT_EQ(ticks.values.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(ticks.values[i], c.values[i], 1e-12);
    EXPECT_EQ(ticks.texts, c.texts);
  }
  const struct {
    double heightPixels, vBottom, vTop, step;
  } intensity[] = {
      {800, 0, 1, 0.1},
      {100, 0, 1, 0.2},  // 0.1 would put the labels 10 pixels apart, under 1.5 x 9.6
      {30, 0, 1, 0.5},
      {800, -2e-9, 8e-9, 1e-9},
  };
  for (const auto& c : intensity) {
    display::PlotFrame frame;
    frame.bottom = c.heightPixels;
    frame.vBottom = c.vBottom;
    frame.vTop = c.vTop;
    EXPECT_NEAR(display::IntensityTicks(frame, 9.6).step, c.step, 1e-9 * c.step) << c.heightPixels;
  }
}

TEST(TextLayout, RowsKeepTheirItemsApartAndTheListingBandAboveTheCaptions) {
  // Rows from 10 down, items a gap of 10 apart: an item goes into the first
  // row where it is clear, a row is as high as its highest item.
  display::TopBand band(10, 10);
  const struct {
    double left, width, height;
    std::size_t row;
  } items[] = {
      {0, 100, 20, 0},
      {105, 50, 10, 1},  // 5 from the first: too close
      {110, 50, 30, 0},  // just clear of it: the row grows to 30
      {100, 40, 5, 2},   // clear of neither
  };
  for (const auto& item : items) EXPECT_EQ(band.Place(item.left, item.width, item.height), item.row) << item.left;
  EXPECT_EQ(band.RowTop(1), 10 + 30 + 5);
  EXPECT_EQ(band.RowTop(2), 45 + 10 + 5);
  EXPECT_EQ(band.Bottom(), 60 + 5);
  EXPECT_EQ(display::TopBand(7, 10).Bottom(), 7);

  // The texts of a page at 96 dpi: the title a third across, the caption at
  // the margin, the legend at the right edge with a sample line in each
  // entry's colour. With a listing band they go below it, the title not.
  const RecordingCanvas canvas(900, 600);
  const display::PlotMetrics m{1, 10, {10, 14, 6}, 2, 2, 4, 45, 30};
  const display::LegendEntry legend[] = {{"simulated", display::kBlue}, {"held", display::kHeldColours[0]}};
  for (double reserved : {0.0, 200.0}) {
    SCOPED_TRACE(reserved);
    const display::TopTexts top = display::LayOutTopTexts(canvas, "Title", "Caption", legend, m, reserved);
    ASSERT_EQ(top.items.size(), 4u);
    EXPECT_EQ(top.items[0].x, 300);
    EXPECT_EQ(top.items[0].y, 10);
    EXPECT_EQ(top.items[1].x, 45);
    // The caption and the first entry beside the title, or a gap below the band.
    const double row = reserved > 0 ? 210 : 10;
    EXPECT_EQ(top.items[1].y, row);
    EXPECT_EQ(top.items[2].y, row);
    EXPECT_DOUBLE_EQ(top.items[2].x + 9 * 0.65 * 10 * 4.0 / 3 + 10, 900);  // "simulated" ends a gap from the edge
    // The second entry has no room beside the first: a row below, as high as its highest item.
    const double titleHeight = 14 * 4.0 / 3 * 1.2, entryHeight = 10 * 4.0 / 3 * 1.2;
    EXPECT_DOUBLE_EQ(top.items[3].y, row + (reserved > 0 ? entryHeight : titleHeight) + 5);
    ASSERT_EQ(top.legendSamples.size(), 2u);
    EXPECT_TRUE(top.legendSamples[1].second == display::kHeldColours[0]);
    EXPECT_EQ(top.legendSamples[0].first.x2, top.items[2].x - 5);
    EXPECT_EQ(top.legendSamples[0].first.x2 - top.legendSamples[0].first.x1, 24);
    EXPECT_DOUBLE_EQ(top.legendSamples[0].first.y1, top.items[2].y + entryHeight / 2);
    EXPECT_DOUBLE_EQ(top.bottom, top.items[3].y + entryHeight);
  }

  // A text is kept only where it overprints none kept before; touching is not overprinting.
  display::TextPlacer texts(canvas);
  EXPECT_TRUE(texts.Place(100, 100, 6, "0123456789"));  // 52 x 9.6
  EXPECT_FALSE(texts.Place(151, 109, 6, "x"));
  EXPECT_TRUE(texts.Place(152, 100, 6, "x"));
  EXPECT_TRUE(texts.Place(100, 109.6, 6, "x"));
  EXPECT_EQ(texts.Placed().size(), 3u);
}

TEST(PlotArea, MarginsRoomForTextsAndRefusals) {
  const display::PlotMetrics m{1, 10, {14, 14, 6}, 2, 2, 5, 40, 30};
  const struct {
    const char* name;
    double width, height, above, below, reserved;
    display::Box area;
  } cases[] = {
      {"margins as designed", 800, 600, 10, 20, 0, {40, 30, 790, 570}},
      {"texts above and below beyond the margins", 800, 600, 50.5, 60.5, 0, {40, 61, 790, 539}},
      {"too narrow: a pixel wide", 45, 600, 10, 20, 0, {40, 30, 41, 570}},
      {"too low for its texts: the whole height", 800, 60, 40, 40, 0, {40, 0, 790, 60}},
      {"a listing band leaving a tenth", 800, 600, 480, 50, 300, {40, 490, 790, 550}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const display::Box area = display::PlotAreaOf(m, c.width, c.height, c.above, c.below, c.reserved, 6);
    EXPECT_EQ(area.left, c.area.left);
    EXPECT_EQ(area.top, c.area.top);
    EXPECT_EQ(area.right, c.area.right);
    EXPECT_EQ(area.bottom, c.area.bottom);
  }
  display::PlotMetrics thick = m;  // a thick trace pen keeps half its width and a pixel from the edge
  thick.tracePen = 30;
  EXPECT_EQ(display::PlotAreaOf(thick, 800, 600, 10, 20, 0, 6).right, 800 - 16);
  try {
    display::PlotAreaOf(m, 800, 600, 500, 50, 300, 12);
    ADD_FAILURE() << "a band leaving less than a tenth was drawn under";
  } catch (const engine::Error& error) {
    EXPECT_STREQ(error.what(),
                 "The parameter listing in font size 12 leaves no room for the plot on this page: choose a smaller "
                 "font size for axis scale");
  }
}

TEST(Clipping, SegmentsAndTracesKeepWhatLiesInsideTheArea) {
  const display::Box box{0, 0, 10, 10};
  const struct {
    const char* name;
    display::Segment segment;
    std::optional<display::Segment> kept;
  } cases[] = {
      {"inside", {1, 1, 9, 9}, display::Segment{1, 1, 9, 9}},
      {"across the left edge", {-5, 5, 5, 5}, display::Segment{0, 5, 5, 5}},
      {"through two edges", {-5, -5, 15, 15}, display::Segment{0, 0, 10, 10}},
      {"outside", {11, 0, 20, 10}, std::nullopt},
      {"along the top edge", {-5, 0, 5, 0}, display::Segment{0, 0, 5, 0}},
      {"a point outside", {12, 12, 12, 12}, std::nullopt},
      {"past a corner", {8, -3, 13, 2}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    display::Segment s = c.segment;
    const bool inside = display::ClipSegment(s.x1, s.y1, s.x2, s.y2, box);
    ASSERT_EQ(inside, c.kept.has_value());
    if (!inside) continue;
    EXPECT_DOUBLE_EQ(s.x1, c.kept->x1);
    EXPECT_DOUBLE_EQ(s.y1, c.kept->y1);
    EXPECT_DOUBLE_EQ(s.x2, c.kept->x2);
    EXPECT_DOUBLE_EQ(s.y2, c.kept->y2);
  }

  // A trace leaving the area and coming back is two runs; the whole sweep
  // is one. The spectrum is drawn last, a trace on top after it.
  display::PlotFrame frame;
  frame.right = 100;
  frame.bottom = 100;
  frame.fRight = 10;
  frame.vTop = 1;
  const std::vector<double> f{0, 2, 4, 6, 8, 10}, y{0.5, 0.5, 2, 2, 0.5, 0.5};
  const std::vector<display::Trace> traces{{f, y, display::kBlue, ""},
                                           {f, y, display::kMeasuredColour, ""},
                                           {f, y, display::kResidualColour, "", true, true}};
  const display::ScaledTraces scaled = display::ScaleTraces(traces, false, false);
  const auto clipped = display::TracePolylines(scaled.traces, frame, true);
  ASSERT_EQ(clipped.size(), 3u);
  EXPECT_TRUE(clipped[0].colour == display::kMeasuredColour);
  EXPECT_TRUE(clipped[1].colour == display::kBlue);
  EXPECT_TRUE(clipped[2].colour == display::kResidualColour);
  ASSERT_EQ(clipped[1].runs.size(), 2u);
  const auto expectRun = [](const std::vector<std::pair<double, double>>& run,
                            const std::vector<std::pair<double, double>>& expected) {
    ASSERT_EQ(run.size(), expected.size());
    for (std::size_t i = 0; i < run.size(); ++i) {
      EXPECT_DOUBLE_EQ(run[i].first, expected[i].first) << i;
      EXPECT_DOUBLE_EQ(run[i].second, expected[i].second) << i;
    }
  };
  // Up to 2 at x = 40 and back at x = 60: out through the top at a third
  // of the way, in again at two thirds.
  expectRun(clipped[1].runs[0], {{0, 50}, {20, 50}, {80.0 / 3, 0}});
  expectRun(clipped[1].runs[1], {{220.0 / 3, 0}, {80, 50}, {100, 50}});
  const auto whole = display::TracePolylines(scaled.traces, frame, false);
  ASSERT_EQ(whole[1].runs.size(), 1u);
  EXPECT_EQ(whole[1].runs[0].size(), 6u);
}

TEST(Marks, ATriangleAboveThePeakItsTextAboveOrBelowAndNoneOutside) {
  const RecordingCanvas canvas(1000, 800);
  display::PlotFrame frame;
  frame.left = 100;
  frame.right = 900;
  frame.top = 100;
  frame.bottom = 700;
  frame.fLeft = 600;
  frame.fRight = 640;
  frame.vTop = 1.2;
  const display::PlotMetrics m{1, 10, {14, 14, 6}, 2, 2, 5, 0, 0};
  display::AxisTicks x{{600, 610, 620, 630, 640}, 10, {}};
  display::AxisTicks y{{0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2}, 0.2, {}};
  const struct {
    const char* name;
    std::vector<display::PeakMark> marks;
    std::size_t drawn;
    std::vector<std::string> texts;
  } cases[] = {
      {"one mark: two digits more than the ticks", {{612.0134, 1.0}}, 1, {"612.01 Hz, 1.00"}},
      {"two close marks: the second text below its peak",
       {{612.0134, 1.0}, {612.5, 1.0}},
       2,
       {"612.01 Hz, 1.00", "612.50 Hz, 1.00"}},
      {"outside the frequencies shown", {{590, 0.5}}, 0, {}},
      {"its triangle's tip above the plot area", {{615, 1.195}}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    display::TextPlacer texts(canvas);
    const auto sides = display::PlaceMarks(c.marks, frame, x, y, m, texts);
    EXPECT_EQ(sides.size(), 3 * c.drawn);
    std::vector<std::string> placed;
    for (const auto& t : texts.Placed()) placed.push_back(t.text);
    EXPECT_EQ(placed, c.texts);
    if (c.drawn == 0) continue;
    // The tip of the triangle 5 pixels above the peak, its text above the triangle.
    const double tipX = frame.X(c.marks[0].frequency), tipY = frame.Y(c.marks[0].intensity) - 5;
    EXPECT_EQ(sides[0].x1, tipX);
    EXPECT_EQ(sides[0].y1, tipY);
    EXPECT_EQ(texts.Placed()[0].y + 9.6, tipY - 10);
    if (c.drawn == 2) {
      EXPECT_EQ(texts.Placed()[1].y, frame.Y(1.0));
    }
  }
  // A weak signal's height in exponent notation, as its labels are, with a
  // digit more than their step's one.
  const display::AxisTicks weak{{0, 2e-10, 4e-10}, 2e-10, {}};
  EXPECT_EQ(display::MarkText({612.0134, 3.14e-10}, x, weak), "612.01 Hz, 3.1e-10");
}

}  // namespace
