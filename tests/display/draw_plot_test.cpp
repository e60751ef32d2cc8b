// The spectrum plot on a recording canvas, read back as a user reads it:
// through its tick labels.
#include "display/draw_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <optional>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/run.h"
#include "programs/program.h"
#include "tests/display/recording_canvas.h"
#include "tests/test_support.h"

namespace {

using display::Spins;
using display::Surface;
using testing_support::DesignedSettings;
using testing_support::RecordedLine;
using testing_support::RecordingCanvas;

// A spectrum: frequencies and intensities of every point, in sweep order.
struct Spectrum {
  std::string name;
  std::vector<double> f, y;
  Spins spins = Spins::Three;
  double FNORM = 1;
};

// The spectrum of a program's run, drawn in the program's style.
Spectrum Computed(std::string name, const programs::Program& program, const testing_support::KeyTexts& texts = {},
                  std::string_view observe = "default") {
  const engine::ParameterSet values = testing_support::Values(program.model(), texts, observe);
  const engine::RunResult run = engine::Run(values);
  EXPECT_TRUE(run.Completed()) << name;
  return {std::move(name), run.frequency, run.intensity, program.spins, values["FNORM"]};
}

Spectrum Made(std::string name, double fmin, double finc, std::vector<double> y) {
  Spectrum s{std::move(name), {}, std::move(y)};
  for (std::size_t k = 0; k < s.y.size(); ++k) s.f.push_back(fmin + static_cast<double>(k) * finc);
  return s;
}

struct Drawn {
  RecordingCanvas canvas;
  display::PlotFrame frame;
};

Drawn Draw(const Spectrum& s, int width, int height, double ppi, Surface surface, bool normalise,
           std::vector<display::Trace> more = {}, const display::FrequencyAxis& axis = {}) {
  Drawn drawn{RecordingCanvas(width, height, ppi), {}};
  engine::PlotSettings settings = DesignedSettings();
  settings.Normalise = normalise;
  display::PlotInputs inputs;
  inputs.FNORM = s.FNORM;
  inputs.spins = s.spins;
  inputs.surface = surface;
  inputs.traces = std::move(more);
  inputs.axis = axis;
  std::vector<display::Trace> traces{{s.f, s.y, display::kBlue, "simulated", true, false}};
  traces.insert(traces.end(), inputs.traces.begin(), inputs.traces.end());
  std::feclearexcept(FE_ALL_EXCEPT);
  drawn.frame = display::DrawTraces(drawn.canvas, traces, settings, inputs);
  EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0) << "arithmetic fault while drawing";
  return drawn;
}

double Number(const std::string& text) {
  double v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << "not a number: \"" << text << "\"";
  return v;
}

// A linear map from pixels to values, as two labelled ticks define it.
struct AxisReading {
  std::vector<std::pair<double, double>> ticks;  // pixel, value of every labelled tick
  double ValueAt(double pixel) const {
    const auto& [p1, v1] = ticks.front();
    const auto& [p2, v2] = ticks.back();
    return v1 + (pixel - p1) * (v2 - v1) / (p2 - p1);
  }
  double PixelsPerUnit() const {
    return std::fabs((ticks.back().first - ticks.front().first) / (ticks.back().second - ticks.front().second));
  }
};

// Reads the axes as a user does: the red ticks and the labels that stand at them.
struct Reading {
  double axisRow = NAN, axisLeft = NAN;
  AxisReading x, y;
};

Reading Read(const RecordingCanvas& canvas) {
  Reading r;
  const auto red = canvas.LinesIn(display::kRed);
  double longest = 0;
  for (const auto& line : red) {
    if (line.y1 == line.y2 && std::fabs(line.x2 - line.x1) > longest) {
      longest = std::fabs(line.x2 - line.x1);
      r.axisRow = line.y1;
    }
    if (line.x1 == line.x2 && std::fabs(line.y2 - line.y1) > 50) r.axisLeft = line.x1;
  }
  std::vector<double> yTicks;
  for (const auto& line : red) {
    if (line.x1 == line.x2 && line.y1 == r.axisRow && line.y2 > line.y1) {  // a frequency tick
      for (const auto& text : canvas.texts) {
        if (std::fabs(text.x + text.width / 2 - line.x1) < 1e-6 && text.y > r.axisRow) {
          r.x.ticks.push_back({line.x1, Number(text.text)});
        }
      }
    }
    if (line.y1 == line.y2 && line.x1 == r.axisLeft && line.x2 < line.x1) yTicks.push_back(line.y1);
  }
  // An intensity label hangs below its tick, right of the axis, or stands on
  // it (on the line of the frequency axis, where that runs through it) in
  // the same column.
  double column = NAN;
  for (double y : yTicks) {
    for (const auto& text : canvas.texts) {
      if (text.y == y && text.x > r.axisLeft) column = text.x;
    }
  }
  double pen = 0;
  for (const auto& line : red) pen = std::max(pen, line.width);
  for (double y : yTicks) {
    for (const auto& text : canvas.texts) {
      const double bottom = text.y + text.height;
      const bool hangs = text.y == y, stands = bottom <= y + 1e-9 && bottom >= y - pen;
      if ((hangs || stands) && text.x == column) r.y.ticks.push_back({y, Number(text.text)});
    }
  }
  return r;
}

// The vertices of the blue trace, in drawing order.
std::vector<std::pair<double, double>> TraceVertices(const RecordingCanvas& canvas) {
  std::vector<std::pair<double, double>> points;
  const auto blue = canvas.LinesIn(display::kBlue);
  if (blue.empty()) return points;
  points.push_back({blue.front().x1, blue.front().y1});
  for (const auto& line : blue) {
    if (line.x1 == line.x2 && line.y1 == line.y2 && points.size() == 1) continue;  // the dot of a lone point
    points.push_back({line.x2, line.y2});
  }
  return points;
}

void ExpectNoTextOverprintsAnother(const RecordingCanvas& canvas, const std::string& what) {
  for (std::size_t i = 0; i < canvas.texts.size(); ++i) {
    for (std::size_t j = i + 1; j < canvas.texts.size(); ++j) {
      EXPECT_FALSE(canvas.texts[i].Overlaps(canvas.texts[j]))
          << what << ": \"" << canvas.texts[i].text << "\" and \"" << canvas.texts[j].text << "\"";
    }
  }
  // Nor does any text lie under the line of an axis, which would cover it.
  const Reading r = Read(canvas);
  double pen = 0, axisTop = NAN, axisBottom = NAN;
  for (const auto& line : canvas.LinesIn(display::kRed)) {
    pen = std::max(pen, line.width);
    if (line.x1 == r.axisLeft && line.x2 == r.axisLeft && std::fabs(line.y2 - line.y1) > 50) {
      axisTop = std::min(line.y1, line.y2);
      axisBottom = std::max(line.y1, line.y2);
    }
  }
  for (const auto& text : canvas.texts) {
    EXPECT_FALSE(text.y < r.axisRow + pen / 2 && text.y + text.height > r.axisRow - pen / 2 &&
                 text.x < canvas.Width() && text.x + text.width > r.axisLeft)
        << what << ": \"" << text.text << "\" under the frequency axis at " << r.axisRow;
    EXPECT_FALSE(text.x < r.axisLeft + pen / 2 && text.x + text.width > r.axisLeft - pen / 2 && text.y < axisBottom &&
                 text.y + text.height > axisTop)
        << what << ": \"" << text.text << "\" under the intensity axis at " << r.axisLeft;
  }
}

struct Size {
  const char* name;
  int width, height;
  double ppi;
  Surface surface;
};

constexpr Size kSizes[] = {
    {"window 1200 x 800", 1200, 800, 96, Surface::Window},
    {"window 640 x 480", 640, 480, 96, Surface::Window},
    {"window 1920 x 1080", 1920, 1080, 96, Surface::Window},
    {"window 400 x 300", 400, 300, 96, Surface::Window},
    {"A4 page at 600 dpi", 4961, 7016, 600, Surface::Page},
    {"Letter page at 300 dpi", 2550, 3300, 300, Surface::Page},
};

std::vector<Spectrum> Spectra() {
  const programs::Program& duolex = programs::Duolex();
  const programs::Program& trilex = programs::Trilex();
  return {
      Computed("two-spin defaults", duolex),
      Computed("two-spin, a line near FMAX", duolex, {{"WO", "5.8"}}),
      Computed("two-spin P14 Re, bipolar", duolex, {}, "P14Re"),
      Computed("two-spin, sweep from 5 Hz", duolex, {{"FMIN", "5"}, {"FMAX", "25"}, {"FINC", "0.05"}}),
      Computed("two-spin, FNORM 30", duolex, {{"FNORM", "30"}}),
      Computed("two-spin, FNORM 0.005: a weak spectrum", duolex, {{"FNORM", "0.005"}}),
      Computed("three-spin defaults", trilex),
      Computed("three-spin P58Re, negative-going", trilex, {}, "P58Re,P12Re"),
      Made("a single point", 600, 0.05, {0.7}),
      Made("a flat zero signal", -10, 0.5, std::vector<double>(41, 0.0)),
      Made("a flat signal at 3", -10, 0.5, std::vector<double>(41, 3.0)),
      Made("a line of 1e-12 on a base line of 2e-13", 0, 1, {2e-13, 3e-13, 1e-12, 3e-13, 2e-13}),
      Made("a step of 1e-15 on 1", 0, 1, {1, 1, 1 + 1e-15, 1}),
      Made("entirely negative", 0, 1, {-0.25, -0.5, -1, -0.5, -0.25, -0.25}),
      Made("a small negative excursion", 0, 1, {0, -0.2, 0, 1, 0, 0}),
      Made("a descending sweep", 640, -0.5, {0, 0.1, 0.8, 0.1, 0, 0, 0.3, 0}),
  };
}

// Every point of every spectrum, read against the drawn tick labels, is
// where its frequency and intensity put it, to half a pixel; every point of
// the sweep is drawn inside the plot area; no text overprints another.
TEST(DrawPlot, ReadsTrueAtEverySizeNormalisedOrNot) {
  for (const Spectrum& s : Spectra()) {
    for (const Size& size : kSizes) {
      for (bool normalise : {false, true}) {
        const std::string what = s.name + ", " + size.name + (normalise ? ", normalised" : "");
        SCOPED_TRACE(what);
        const Drawn drawn = Draw(s, size.width, size.height, size.ppi, size.surface, normalise);
        const Reading r = Read(drawn.canvas);
        ASSERT_GE(r.x.ticks.size(), 2u) << "frequency labels";
        ASSERT_GE(r.y.ticks.size(), 2u) << "intensity labels";
        for (const auto& [pixel, value] : r.x.ticks) EXPECT_NEAR(r.x.ValueAt(pixel), value, 1e-9 * (1 + std::fabs(value)));
        for (const auto& [pixel, value] : r.y.ticks) EXPECT_NEAR(r.y.ValueAt(pixel), value, 1e-9 * (1 + std::fabs(value)));

        double divisor = 1;
        if (normalise) {
          double largest = 0;
          for (double v : s.y) largest = std::max(largest, std::fabs(v));
          if (largest > 0) divisor = largest;
        }
        const auto vertices = TraceVertices(drawn.canvas);
        ASSERT_EQ(vertices.size(), s.f.size());
        const auto& frame = drawn.frame;
        int off = 0;
        for (std::size_t k = 0; k < s.f.size(); ++k) {
          const auto [x, y] = vertices[k];
          const bool inside = x >= frame.left && x <= frame.right && y >= frame.top && y <= frame.bottom &&
                              x >= 0 && x <= size.width && y >= 0 && y <= size.height;
          const bool readsTrue = std::fabs(r.x.ValueAt(x) - s.f[k]) * r.x.PixelsPerUnit() <= 0.5 &&
                                 std::fabs(r.y.ValueAt(y) - s.y[k] / divisor) * r.y.PixelsPerUnit() <= 0.5;
          if ((!inside || !readsTrue) && off++ < 3) {
            ADD_FAILURE() << "point " << k << " (" << s.f[k] << ", " << s.y[k] << ") drawn at (" << x << ", " << y
                          << ") reads (" << r.x.ValueAt(x) << ", " << r.y.ValueAt(y) << ")";
          }
        }
        ExpectNoTextOverprintsAnother(drawn.canvas, what);
        // The captions stand beside their axes, clear of the plot area.
        const auto* xCaption = drawn.canvas.FindText("X axis label (Frequency)");
        const auto* yCaption = drawn.canvas.FindText("Y axis label (Intensity)");
        ASSERT_NE(xCaption, nullptr);
        ASSERT_NE(yCaption, nullptr);
        EXPECT_GE(xCaption->y, frame.bottom);
        EXPECT_LE(yCaption->y + yCaption->height, frame.top);
      }
    }
  }
}

// On a ppm axis every point reads delta = f / SF against the labels, which
// run right to left by the NMR convention, or left to right when asked; the
// caption says ppm.
TEST(DrawPlot, APpmAxisReadsTrueInEitherDirection) {
  const Spectrum s = Computed("three-spin defaults", programs::Trilex());
  for (const bool reversed : {true, false}) {
    for (const Size& size : {kSizes[0], kSizes[3], kSizes[4]}) {
      const std::string what = std::string(size.name) + (reversed ? ", right to left" : ", left to right");
      SCOPED_TRACE(what);
      const Drawn drawn = Draw(s, size.width, size.height, size.ppi, size.surface, false, {}, {300.13, reversed});
      const Reading r = Read(drawn.canvas);
      ASSERT_GE(r.x.ticks.size(), 2u);
      const auto& [p1, v1] = r.x.ticks.front();
      const auto& [p2, v2] = r.x.ticks.back();
      EXPECT_EQ((v2 - v1) / (p2 - p1) < 0, reversed);  // falling shifts from left to right
      const auto vertices = TraceVertices(drawn.canvas);
      ASSERT_EQ(vertices.size(), s.f.size());
      int off = 0;
      for (std::size_t k = 0; k < s.f.size(); ++k) {
        const double x = vertices[k].first;
        const bool inside = x >= drawn.frame.left && x <= drawn.frame.right;
        if ((!inside || std::fabs(r.x.ValueAt(x) - s.f[k] / 300.13) * r.x.PixelsPerUnit() > 0.5) && off++ < 3) {
          ADD_FAILURE() << "point " << k << " at " << s.f[k] << " Hz drawn at x = " << x << " reads "
                        << r.x.ValueAt(x) << " ppm";
        }
      }
      ExpectNoTextOverprintsAnother(drawn.canvas, what);
      EXPECT_NE(drawn.canvas.FindText("X axis label (Frequency) (ppm)"), nullptr);
    }
  }
}

TEST(DrawPlot, BaseLineAndTopFollowTheSignal) {
  const struct {
    const char* name;
    std::vector<double> y;
    bool centre;          // the frequency axis runs through zero in the middle
    double topValue;      // the intensity at the top of the plot area
  } cases[] = {
      {"absorption: base line at the bottom, a quarter of head-room", {0, 0.25, 1, 0.25, 0}, false, 4.0 / 3},
      {"dispersion reaching 50 %: zero in the middle", {0, 1, 0, -0.5, 0}, true, 4.0 / 3},
      {"a negative part of exactly 30 %: zero in the middle", {0, -0.375, 0, 1.25, 0}, true, 1.25 * 4 / 3},
      {"a negative part under 30 %: the minimum on the bottom axis", {0, -0.2, 0, 1, 0}, false, -0.2 + 1.2 * 4 / 3},
      {"entirely negative: the minimum on the bottom axis", {-0.25, -1, -0.5}, false, -1 + 0.75 * 4 / 3},
      {"flat: a range of 2 above it", {0.5, 0.5, 0.5}, false, 0.5 + 2 * 4.0 / 3},
      // Any signal that is not constant is scaled by its own extremes.
      {"a weak line of 0.09", {0, 0.0225, 0.09, 0.0225, 0}, false, 0.12},
      {"a line of 0.001 on 0.0005", {0.0005, 0.001, 0.0005}, false, 0.0005 + 0.0005 * 4 / 3},
      {"a line of 1e-12", {0, 1e-12, 0}, false, 1e-12 * 4 / 3},
      {"a dispersion of 1e-12", {0, 1e-12, 0, -1e-12, 0}, true, 1e-12 * 4 / 3},
      {"a step of 1e-15 on 1: a range of 1e-10", {1, 1 + 1e-15, 1}, false, 1 + 1e-10 * 4 / 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn drawn = Draw(Made(c.name, 0, 1, c.y), 1000, 800, 96, Surface::Window, false);
    const auto& frame = drawn.frame;
    const Reading r = Read(drawn.canvas);
    EXPECT_NEAR(frame.vTop, c.topValue, 1e-12 * std::fabs(c.topValue));
    if (c.centre) {
      EXPECT_NEAR(r.axisRow, (frame.top + frame.bottom) / 2, 0.5);
      EXPECT_NEAR(frame.Y(0), r.axisRow, 1e-9);
    } else {
      EXPECT_EQ(r.axisRow, frame.bottom);
    }
  }
}

// The default two-spin spectrum at FNORM 0.005 peaks at 0.09: its highest
// point stands where a quarter of head-room leaves it, as at FNORM 1, and
// the weak spectrum of a fit is drawn the same way.
TEST(DrawPlot, AWeakSpectrumFillsTheFrameAsAStrongOneDoes) {
  const Spectrum weak = Computed("weak", programs::Duolex(), {{"FNORM", "0.005"}});
  const double peak = *std::max_element(weak.y.begin(), weak.y.end());
  ASSERT_NEAR(peak, 0.09, 0.01);
  const Drawn drawn = Draw(weak, 1200, 800, 96, Surface::Window, false);
  const auto& frame = drawn.frame;
  double highest = frame.bottom;
  for (const auto& [x, y] : TraceVertices(drawn.canvas)) highest = std::min(highest, y);
  EXPECT_NEAR(highest, frame.top + 0.25 * (frame.bottom - frame.top), 1);
  const Reading r = Read(drawn.canvas);
  EXPECT_LT(r.y.ticks.back().second, 0.13);  // the labels run to the top of the spectrum, not to 2.6

  // Measured, fitted and residual of a fit to a weak spectrum, as cwnmr fit draws them.
  std::vector<double> fitted(weak.y), measured(weak.y), residual(weak.y.size());
  for (std::size_t k = 0; k < measured.size(); ++k) {
    measured[k] += 0.001 * ((k % 7) / 3.0 - 1);
    residual[k] = measured[k] - fitted[k];
  }
  const std::vector<display::Trace> traces{{weak.f, fitted, display::kBlue, "fitted", true},
                                           {weak.f, measured, display::kMeasuredColour, "weak.csv", true},
                                           {weak.f, residual, display::kResidualColour, "residual", false}};
  RecordingCanvas canvas(1200, 800);
  const display::PlotFrame fit = display::DrawTraces(canvas, traces, DesignedSettings(), {});
  EXPECT_LT(fit.vTop - fit.vBottom, 0.2);
}

// The label of zero where the frequency axis runs through it stands on the
// axis, clear of its line and of the frequency labels below; so does any
// other label that would hang across the axis. Labels are drawn after the
// traces: a base line at zero, noisy or not, passes under its label.
TEST(DrawPlot, TheLabelOfZeroOnTheFrequencyAxisIsShown) {
  const struct {
    const char* name;
    std::vector<double> y;
    std::optional<display::PlotView> view;
  } cases[] = {
      {"an absorption from exactly zero", {0, 0.25, 1, 0.25, 0}, {}},
      {"a dispersion: the axis in the middle", {0, 1, 0, -0.5, 0}, {}},
      {"a negative excursion of half a percent", {0, -0.005, 0, 1, 0}, {}},
      {"a view from -0.5 to 1.5", {0, 0.25, 1, 0.25, 0}, display::PlotView{0, 4, -0.5, 1.5}},
      {"noise about zero", {0.02, -0.03, 0.01, 1, -0.04, 0.03, -0.02}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Spectrum s = Made(c.name, 0, 1, c.y);
    RecordingCanvas canvas(1000, 800);
    display::PlotInputs inputs;
    inputs.view = c.view;
    const std::vector<display::Trace> traces{{s.f, s.y, display::kBlue, "", true, false}};
    const display::PlotFrame frame = display::DrawTraces(canvas, traces, DesignedSettings(), inputs);
    const Reading r = Read(canvas);
    bool zero = false;
    for (const auto& [pixel, value] : r.y.ticks) zero = zero || (value == 0 && std::fabs(pixel - frame.Y(0)) < 0.5);
    EXPECT_TRUE(zero) << "no label at zero";
    ExpectNoTextOverprintsAnother(canvas, c.name);
    for (const auto& line : canvas.LinesIn(display::kBlue)) EXPECT_LT(line.order, canvas.texts.front().order);
    // The frequency caption stays below the plot area wherever the axis runs.
    EXPECT_GE(canvas.FindText("X axis label (Frequency)")->y, frame.bottom);
  }
}

TEST(DrawPlot, FixedTopsAndNormaliseReachTheTopOfThePlotArea) {
  const Spectrum absorption = Made("absorption", 0, 1, {0, 0.5, 1.5, 0.5, 0});
  // Normalised: the largest magnitude is 1 and touches the top.
  EXPECT_NEAR(Draw(absorption, 1000, 800, 96, Surface::Window, true).frame.vTop, 1, 1e-12);
  Spectrum fixed = absorption;
  fixed.FNORM = 5;  // spectra of several runs on one scale
  EXPECT_NEAR(Draw(fixed, 1000, 800, 96, Surface::Window, false).frame.vTop, 5, 1e-12);
  fixed.FNORM = 1.2;  // a fixed top below the signal still shows the signal whole
  EXPECT_NEAR(Draw(fixed, 1000, 800, 96, Surface::Window, false).frame.vTop, 1.5, 1e-12);

  // A bipolar signal normalised by its largest magnitude, the negative one.
  const Drawn bipolar = Draw(Made("bipolar", 0, 1, {0, 0.5, 0, -2, 0}), 1000, 800, 96, Surface::Window, true);
  EXPECT_NEAR(bipolar.frame.vBottom, -1, 1e-12);
  EXPECT_NEAR(bipolar.frame.divisor, 2, 0);
}

TEST(DrawPlot, TwoSpinProgramStartsTheAxisAtZeroWhenTheSweepStartsAboveIt) {
  Spectrum s = Made("from 5 Hz", 5, 1, std::vector<double>(21, 0.1));
  s.y[10] = 1;
  s.spins = Spins::Two;
  const Drawn two = Draw(s, 1000, 800, 96, Surface::Window, false);
  EXPECT_EQ(two.frame.fLeft, 0);
  EXPECT_EQ(TraceVertices(two.canvas).front().first, two.frame.X(5));
  EXPECT_EQ(TraceVertices(two.canvas).back().first, two.frame.right);
  s.spins = Spins::Three;
  const Drawn three = Draw(s, 1000, 800, 96, Surface::Window, false);
  EXPECT_EQ(three.frame.fLeft, 5);
  EXPECT_EQ(TraceVertices(three.canvas).front().first, three.frame.left);
}

TEST(DrawPlot, PagesDrawPensTicksAndGapsAtTheirScreenSizeInFontsOfThePlotOptions) {
  const Spectrum s = Made("absorption", 0, 1, {0, 0.5, 1.5, 0.5, 0});
  const Drawn screen = Draw(s, 1000, 800, 96, Surface::Window, false);
  const Drawn page = Draw(s, 6000, 4800, 576, Surface::Page, false);  // 6 page pixels per screen pixel
  const auto trace = [](const Drawn& d) { return d.canvas.LinesIn(display::kBlue).front().width; };
  EXPECT_EQ(trace(screen), 2);
  EXPECT_EQ(trace(page), 12);
  const auto axis = [](const Drawn& d) { return d.canvas.LinesIn(display::kRed).front().width; };
  EXPECT_EQ(axis(screen), 2);
  EXPECT_EQ(axis(page), 12);
  const auto tick = [](const Drawn& d) {
    for (const auto& line : d.canvas.LinesIn(display::kRed)) {
      if (line.x1 == line.x2 && line.y2 > line.y1 && line.y2 - line.y1 < 100) return line.y2 - line.y1;
    }
    return 0.0;
  };
  EXPECT_EQ(tick(screen), 5);
  EXPECT_EQ(tick(page), 30);
  // Fonts: fixed on the screen, those of the plot options on the page.
  EXPECT_EQ(screen.canvas.FindText("Title for Plot")->fontSize, 14);
  EXPECT_EQ(screen.canvas.FindText("X axis label (Frequency)")->fontSize, 14);
  EXPECT_EQ(page.canvas.FindText("Title for Plot")->fontSize, 14);
  EXPECT_EQ(page.canvas.FindText("X axis label (Frequency)")->fontSize, 10);
  for (const auto& text : page.canvas.texts) {
    if (text.text == "0.5") {
      EXPECT_EQ(text.fontSize, 6);
    }
  }
  // The title stands where it was designed, a third of the way across.
  EXPECT_EQ(screen.canvas.FindText("Title for Plot")->x, 333);
}

TEST(DrawPlot, DegenerateTablesDrawAxesAndLabelsWithoutFaults) {
  auto table = std::make_unique<engine::SpectrumTable>();
  const engine::PlotSettings settings = DesignedSettings();
  for (std::int32_t count : {-5, -1, 0, engine::MaxPointCount + 7}) {
    table->PointCount = count;
    RecordingCanvas canvas(800, 600);
    std::feclearexcept(FE_ALL_EXCEPT);
    display::DrawPlot(canvas, *table, settings, {});
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0) << count;
    EXPECT_FALSE(canvas.LinesIn(display::kRed).empty()) << count;
    EXPECT_GE(Read(canvas).x.ticks.size(), 2u) << count;
  }
  // Surfaces too small for a plot area still draw without a fault.
  for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {30, 20}}) {
    RecordingCanvas canvas(w, h);
    table->PointCount = 3;
    std::feclearexcept(FE_ALL_EXCEPT);
    display::DrawPlot(canvas, *table, settings, {});
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0) << w << " x " << h;
  }
}

TEST(DrawPlot, OverflowingScalesAreAnErrorBeforeAnythingIsDrawn) {
  RecordingCanvas canvas(800, 600);
  const Spectrum huge = Made("huge", 0, 1, {1e308, -1e308, 1e308});
  const std::vector<display::Trace> traces{{huge.f, huge.y, display::kBlue, "", true, false}};
  EXPECT_THROW(display::DrawTraces(canvas, traces, DesignedSettings(), {}), engine::ArithmeticError);
  EXPECT_TRUE(canvas.lines.empty());
  EXPECT_TRUE(canvas.texts.empty());
}

// Further traces: each in its colour with a legend entry, the axis spanning
// them all, each normalised on its own.
TEST(DrawPlot, FurtherTracesShareTheAxesAndTheLegendNamesThem) {
  const Spectrum simulated = Made("simulated", 0, 1, {0, 1, 4, 1, 0});
  const Spectrum measured = Made("measured", -2, 1, {0, 0, 2, 10, 2, 0, 0, 0});
  const std::vector<display::Trace> more{{measured.f, measured.y, display::kMeasuredColour, "sample.jdx", true, false}};
  for (bool normalise : {false, true}) {
    const Drawn drawn = Draw(simulated, 1200, 800, 96, Surface::Window, normalise, more);
    EXPECT_EQ(drawn.frame.fLeft, -2);
    EXPECT_EQ(drawn.frame.fRight, 5);
    EXPECT_NEAR(drawn.frame.vTop, normalise ? 1 : 10 / 0.75, 1e-12);
    ASSERT_NE(drawn.canvas.FindText("simulated"), nullptr);
    ASSERT_NE(drawn.canvas.FindText("sample.jdx"), nullptr);
    EXPECT_EQ(drawn.canvas.LinesIn(display::kMeasuredColour).size(), 7u + 1);  // 7 segments and the legend's sample
    ExpectNoTextOverprintsAnother(drawn.canvas, normalise ? "normalised" : "as they are");
  }
}

// A zoomed view: round ticks, and only what lies inside the plot area.
TEST(DrawPlot, AViewShowsItsPartWithRoundTicksAndClipsTheTrace) {
  const Spectrum s = Made("sweep", 600, 0.05, std::vector<double>(801, 0.5));
  display::PlotInputs inputs;
  inputs.view = display::PlotView{612.3, 617.9, 0.2, 0.9};
  RecordingCanvas canvas(1200, 800);
  const std::vector<display::Trace> traces{{s.f, s.y, display::kBlue, "", true, false}};
  const auto frame = display::DrawTraces(canvas, traces, DesignedSettings(), inputs);
  EXPECT_EQ(frame.fLeft, 612.3);
  EXPECT_EQ(frame.vTop, 0.9);
  const Reading r = Read(canvas);
  ASSERT_GE(r.x.ticks.size(), 5u);
  for (const auto& [pixel, value] : r.x.ticks) EXPECT_NEAR(value * 2, std::round(value * 2), 1e-9) << value;
  for (const auto& line : canvas.LinesIn(display::kBlue)) {
    EXPECT_GE(std::min(line.x1, line.x2), frame.left);
    EXPECT_LE(std::max(line.x1, line.x2), frame.right);
    EXPECT_NEAR(line.y1, frame.Y(0.5), 1e-9);
  }
}

TEST(DrawPlot, RoundTicksAreOneTwoOrFiveTimesAPowerOfTen) {
  const struct {
    double low, high;
    int target;
    double minimum;
    std::vector<double> ticks;
  } cases[] = {
      {600, 640.05, 10, 0, {600, 605, 610, 615, 620, 625, 630, 635, 640}},
      {-10, 10.01, 10, 0, {-10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10}},
      {0.0012, 0.0061, 5, 0, {0.002, 0.003, 0.004, 0.005, 0.006}},
      {-1, 1, 10, 0.45, {-1, -0.5, 0, 0.5, 1}},
  };
  for (const auto& c : cases) {
    const auto ticks = display::RoundTicks(c.low, c.high, c.target, c.minimum);
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.low << " .. " << c.high;
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12);
  }
  using Texts = std::vector<std::string>;
  EXPECT_EQ(display::TickTexts(std::vector<double>{600, 605}, 5), (Texts{"600", "605"}));
  EXPECT_EQ(display::TickTexts(std::vector<double>{0.002, 0.0025}, 0.0005), (Texts{"0.0020", "0.0025"}));
  EXPECT_EQ(display::TickTexts(std::vector<double>{-0.0, 0.5}, 0.5), (Texts{"0.0", "0.5"}));
  // Small values that need many decimals: exponent notation to the step.
  EXPECT_EQ(display::TickTexts(std::vector<double>{0, 2e-12, 1e-11, 1.2e-11}, 2e-12),
            (Texts{"0", "2e-12", "1.0e-11", "1.2e-11"}));
  // A fine step on large values stays in fixed notation.
  EXPECT_EQ(display::TickTexts(std::vector<double>{612.0000001, 612.0000002}, 1e-7),
            (Texts{"612.0000001", "612.0000002"}));
}

}  // namespace
