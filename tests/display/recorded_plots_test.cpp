// Plots of every kind drawn on a recording canvas and compared, call by call
// and to the last bit of every coordinate, with drawings recorded earlier
// (tests/display/recorded/): the window and the page, absorption, dispersion
// and negative-going signals, normalised or not, fixed tops, further traces
// with a legend, a reserved band above the plot, views with peak marks, a
// stack, exponent labels, degenerate traces and surfaces too small for a
// plot. Any stroke or text that moves by any amount shows here.
//
// After a deliberate change of the drawing, record them anew with
//   NMR_RECORD_PLOTS=1 build/tests/display/display_tests --gtest_filter='RecordedPlots.*'
// and look at what changed before committing the new recordings.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/draw_plot.h"
#include "tests/display/recording_canvas.h"

namespace {

// Every drawing call as a line of text, numbers to the last bit; texts are
// measured as the recording canvas of the other display tests measures them.
class CallLog final : public display::Canvas {
 public:
  // The inner recording canvas supplies only the size, the pixel density and the text measurement.
  // Drawing calls go to the log instead, so that canvas's own lists stay empty.
  CallLog(int width, int height, double pixelsPerInch) : measure_(width, height, pixelsPerInch) {}
  int Width() const override { return measure_.Width(); }
  int Height() const override { return measure_.Height(); }
  double PixelsPerInch() const override { return measure_.PixelsPerInch(); }
  // Text widths follow the recording canvas rule of 0.65 em per character and 1.2 em per line. Any
  // size below 1 is measured as 9 points.
  display::TextExtent MeasureText(int points, std::string_view text) const override {
    return measure_.MeasureText(points, text);
  }
  // Writes the colour channels as plain numbers ahead of the width, for example "pen 0 0 255 2".
  void SetPen(display::Rgb colour, double width) override {
    Add("pen",
        {static_cast<double>(colour.red), static_cast<double>(colour.green), static_cast<double>(colour.blue), width});
  }
  void SetFontSize(int points) override { Add("font", {static_cast<double>(points)}); }
  void MoveTo(double x, double y) override { Add("move", {x, y}); }
  void LineTo(double x, double y) override { Add("line", {x, y}); }
  void TextOut(double x, double y, std::string_view text) override {
    // The coordinates are formatted first and the text is appended after one space, so the text is
    // always the last field, as in "text 12.5 40 Title for Plot".
    Add("text", {x, y});
    lines.back().append(" ").append(text);
  }
  // Writes each number with %.17g, which round-trips any double, so a shift of one unit in the
  // last place changes the line. For example, 0.1 is written as 0.10000000000000001. The 40-byte
  // buffer holds the longest form, " -1.7976931348623157e+308".
  void Add(const char* what, std::initializer_list<double> numbers) {
    std::string line = what;
    for (double n : numbers) {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, " %.17g", n);
      line += buffer;
    }
    lines.push_back(std::move(line));
  }

  // Public so that Recording can append its error line and join the lines into one text.
  std::vector<std::string> lines;

 private:
  testing_support::RecordingCanvas measure_;
};

// f and y run in parallel, one frequency per value, and traces refer to the data of both vectors.
struct Series {
  std::vector<double> f, y;
};

// Lorentzian lines (centre, height, half width) sampled from `from` in
// `count` steps of `step` Hz, times `scale`, plus `offset`.
Series Lines(double from, double step, int count, std::initializer_list<std::array<double, 3>> lines, double scale = 1,
             double offset = 0) {
  Series s;
  for (int k = 0; k < count; ++k) {
    const double f = from + k * step;
    double sum = 0;
    for (const auto& [centre, height, half] : lines) {
      // Each line gives its full height where d is 0 and half of it one half width away. For
      // example, centre 620, height 0.2 and half width 2 give 0.1 at f = 622.
      const double d = (f - centre) / half;
      sum += height / (1 + d * d);
    }
    s.f.push_back(f);
    // The scale is applied before the offset. A scale of -1 gives a negative-going trace, and a
    // scale of 1e-9 with an offset of 2e-10 lifts the whole weak trace off zero.
    s.y.push_back(scale * sum + offset);
  }
  return s;
}

// A dispersion line: the real part of the same Lorentzian's response.
Series Dispersion(double from, double step, int count, double centre, double height, double half) {
  Series s;
  for (int k = 0; k < count; ++k) {
    const double f = from + k * step;
    const double d = (f - centre) / half;
    s.f.push_back(f);
    // Zero at the centre, with extremes of plus and minus height/2 at d = ±1. A height of 3 gives
    // 1.5 one half width above the centre.
    s.y.push_back(height * d / (1 + d * d));
  }
  return s;
}

// Spaces the frequencies evenly from `from`. An empty y gives an empty series.
Series Made(double from, double step, std::vector<double> y) {
  Series s{{}, std::move(y)};
  for (std::size_t k = 0; k < s.y.size(); ++k) s.f.push_back(from + static_cast<double>(k) * step);
  return s;
}

// A function-local static is built once, so traces that refer to it stay valid across every case
// and the table recording. It holds 201 points from 600 to 640 Hz.
const Series& Abc() {
  static const Series s = Lines(600, 0.2, 201, {{612.013, 1.0, 0.35}, {614.0, 0.6, 0.35}, {628.0, 0.8, 0.6}});
  return s;
}

struct Case {
  const char* name;
  int width, height;
  double ppi;
  // Runs before the traces are made, changing the designed settings and the default inputs.
  std::function<void(engine::PlotSettings&, display::PlotInputs&)> set;
  // The traces drawn, the spectrum first; held in storage that outlives the drawing.
  std::function<std::vector<display::Trace>(std::vector<Series>& storage)> traces;
};

std::vector<display::Trace> Only(const Series& s) { return {{s.f, s.y, display::kBlue, "simulated", true}}; }

// Each name also names the recording file that PathOf builds.
std::vector<Case> Cases() {
  using display::Trace;
  return {
      {"window-absorption", 900, 600, 96, [](auto&, auto&) {}, [](auto&) { return Only(Abc()); }},
      {"window-normalised-dispersion-with-legend", 1200, 800, 96,
       [](engine::PlotSettings& s, display::PlotInputs&) { s.Normalise = true; },
       [](std::vector<Series>& storage) {
         storage.push_back(Dispersion(600, 0.2, 201, 620, 3.0, 0.8));
         storage.push_back(Lines(601, 0.25, 150, {{612.1, 1.3, 0.4}, {628.2, 0.9, 0.6}}, 1, 0.02));
         storage.push_back(Lines(600, 0.2, 201, {{613, 0.7, 0.5}}));
         // Negated, so this last trace lies wholly below zero.
         storage.push_back(Lines(605, 0.5, 60, {{620, 0.2, 2}}, -1));
         return std::vector<Trace>{{storage[0].f, storage[0].y, display::kBlue, "simulated", true},
                                   {storage[1].f, storage[1].y, display::kMeasuredColour, "sample.jdx", true},
                                   {storage[2].f, storage[2].y, display::kHeldColours[0], "JAB = 5", true},
                                   {storage[3].f, storage[3].y, display::kResidualColour, "fit", true, true}};
       }},
      {"page-600dpi-listing-band", 4961, 7016, 600,
       [](engine::PlotSettings&, display::PlotInputs& in) {
         in.surface = display::Surface::Page;
         in.reservedTop = 1800;
       },
       [](std::vector<Series>& storage) {
         storage.push_back(Lines(600, 0.25, 161, {{612, 0.5, 0.4}}));
         return std::vector<Trace>{{Abc().f, Abc().y, display::kBlue, "simulated", true},
                                   {storage[0].f, storage[0].y, display::kMeasuredColour, "measured.csv", true}};
       }},
      {"two-spin-from-zero-fixed-top", 800, 500, 96,
       [](engine::PlotSettings&, display::PlotInputs& in) {
         in.spins = display::Spins::Two;
         in.FNORM = 3;
       },
       [](std::vector<Series>& storage) {
         // Two lines at 12 and 17 Hz on a grid from 5 to 25 Hz.
         storage.push_back(Lines(5, 0.1, 201, {{12, 1.4, 0.3}, {17, 1.1, 0.3}}));
         return Only(storage[0]);
       }},
      {"all-populations-negative-going", 700, 700, 96,
       [](engine::PlotSettings&, display::PlotInputs& in) { in.AllPopulationsObserved = true; },
       [](std::vector<Series>& storage) {
         // Every sample is negative: the peaks are near -1 at -5 Hz and -0.5 at 6 Hz.
         storage.push_back(Lines(-20, 0.25, 161, {{-5, 1, 1}, {6, 0.5, 1}}, -1));
         return Only(storage[0]);
       }},
      {"small-negative-excursion", 1000, 700, 96, [](auto&, auto&) {},
       [](std::vector<Series>& storage) {
         // One dip to -0.2 lies among peaks of 1 and 0.3 on a grid from 0 to 6.
         storage.push_back(Made(0, 1, {0, -0.2, 0, 1, 0, 0.3, 0}));
         return Only(storage[0]);
       }},
      // ppm at 100 MHz, right to left, with a mark that reads in ppm.
      {"window-ppm-right-to-left-with-mark", 900, 600, 96,
       [](engine::PlotSettings&, display::PlotInputs& in) {
         in.axis = {100, true};
         // At 100 MHz, the mark at 612.013 Hz falls at 6.12013 ppm.
         in.marks = {{612.013, 1.0}};
       },
       [](auto&) { return Only(Abc()); }},
      {"view-through-zero-with-marks", 1000, 700, 96,
       [](engine::PlotSettings&, display::PlotInputs& in) {
         in.view = display::PlotView{611.3, 617.9, -0.2, 1.1};
         // The view runs from 611.3 to 617.9 Hz, so the mark at 628.0 lies outside it.
         in.marks = {{612.013, 1.01}, {612.4, 0.95}, {614.0, 0.62}, {628.0, 0.8}};
       },
       [](auto&) { return Only(Abc()); }},
      {"weak-signal-exponent-labels-and-mark", 1100, 700, 96,
       [](engine::PlotSettings&, display::PlotInputs& in) {
         in.marks = {{612.013, 1.0e-9}};
       },
       [](std::vector<Series>& storage) {
         // The top is about 1.2e-9 near 612 Hz, and no sample falls below about 2e-10.
         storage.push_back(Lines(600, 0.2, 201, {{612.013, 1.0, 0.35}, {628, 0.4, 0.6}}, 1e-9, 2e-10));
         return Only(storage[0]);
       }},
      {"stack-of-three", 1000, 800, 96, [](engine::PlotSettings&, display::PlotInputs& in) { in.stacked = true; },
       [](std::vector<Series>& storage) {
         // All three series share one 121-point grid from -30 to 30 Hz.
         storage.push_back(Lines(-30, 0.5, 121, {{-6, 1, 0.5}, {6, 1, 0.5}}));
         storage.push_back(Lines(-30, 0.5, 121, {{-3, 1, 1.5}, {3, 1, 1.5}}));
         storage.push_back(Lines(-30, 0.5, 121, {{0, 2, 2}}));
         return std::vector<Trace>{{storage[0].f, storage[0].y, display::kBlue, "RT=1", true},
                                   {storage[1].f, storage[1].y, display::kBlue, "RT=0.0464159", true},
                                   {storage[2].f, storage[2].y, display::kBlue, "RT=0.001", true}};
       }},
      {"tiny-window-with-legend", 220, 140, 96, [](auto&, auto&) {},
       [](std::vector<Series>& storage) {
         storage.push_back(Lines(600, 0.5, 81, {{615, 0.5, 1}}));
         return std::vector<Trace>{
             {Abc().f, Abc().y, display::kBlue, "simulated", true},
             {storage[0].f, storage[0].y, display::kMeasuredColour, "a long file name.csv", true}};
       }},
      {"page-300dpi-descending-default-fonts", 2550, 3300, 300,
       [](engine::PlotSettings& s, display::PlotInputs& in) {
         in.surface = display::Surface::Page;
         // Sets the pen and font sizes to zero; the measuring canvas takes any font size below 1
         // as 9 points.
         s.PENSIZE = 0;
         s.FONTTITLE = 0;
         s.FONTAXIS = 0;
         s.FONTSCALE = 0;
         s.XOFFSET = 12;
         s.YOFFSET = 3;
         s.Normalise = true;
       },
       [](std::vector<Series>& storage) {
         // The negative step makes the frequencies fall from 640 to 600 Hz.
         storage.push_back(Lines(640, -0.25, 161, {{630, 2, 0.5}, {611, 1.5, 0.5}}));
         return Only(storage[0]);
       }},
      {"one-point", 600, 400, 96, [](auto&, auto&) {},
       [](std::vector<Series>& storage) {
         // A single sample at 600 Hz, so the step is never used.
         storage.push_back(Made(600, 0.05, {0.7}));
         return Only(storage[0]);
       }},
      {"constant-signal", 600, 400, 96, [](auto&, auto&) {},
       [](std::vector<Series>& storage) {
         // 41 samples of 3.0 from -10 to 10 Hz give a range of zero height.
         storage.push_back(Made(-10, 0.5, std::vector<double>(41, 3.0)));
         return Only(storage[0]);
       }},
      {"no-points", 600, 400, 96, [](auto&, auto&) {},
       [](std::vector<Series>& storage) {
         storage.push_back(Series{});
         return Only(storage[0]);
       }},
      {"surface-too-small", 30, 20, 96, [](auto&, auto&) {}, [](auto&) { return Only(Abc()); }},
      {"overflowing-scale", 600, 400, 96, [](auto&, auto&) {},
       [](std::vector<Series>& storage) {
         // The span between these values, 2e308, exceeds the largest double, so subtracting them
         // gives infinity.
         storage.push_back(Made(0, 1, {1e308, -1e308, 1e308}));
         return Only(storage[0]);
       }},
      {"listing-band-leaves-no-room", 2480, 3508, 300,
       [](engine::PlotSettings&, display::PlotInputs& in) {
         in.surface = display::Surface::Page;
         // Reserving 3300 of the page's 3508 pixels leaves 208.
         in.reservedTop = 3300;
       },
       [](auto&) { return Only(Abc()); }},
  };
}

// The log ends with either the frame line or one error line, so a thrown error is recorded and
// compared like any drawing.
std::string Recording(const Case& c) {
  engine::PlotSettings settings = testing_support::DesignedSettings();
  display::PlotInputs inputs;
  c.set(settings, inputs);
  std::vector<Series> storage;
  // No case pushes more than four series, so push_back never reallocates under those spans.
  storage.reserve(8);  // the traces keep spans into it
  const std::vector<display::Trace> traces = c.traces(storage);
  CallLog log(c.width, c.height, c.ppi);
  try {
    const display::PlotFrame f = display::DrawTraces(log, traces, settings, inputs);
    // The frame's nine numbers follow the drawing calls as a final line.
    log.Add("frame", {f.left, f.right, f.top, f.bottom, f.fLeft, f.fRight, f.vBottom, f.vTop, f.divisor});
  } catch (const std::exception& error) {
    log.lines.push_back(std::string("error ") + error.what());
  }
  std::string text;
  // Every line ends in LF, the last one included.
  for (const std::string& line : log.lines) text += line + "\n";
  return text;
}

// The spectrum of a table, as the windows and cwnmr hand it over.
std::string TableRecording() {
  auto table = std::make_unique<engine::SpectrumTable>();
  // The count is one less than the samples copied, so 201 samples give 200.
  table->PointCount = static_cast<std::int32_t>(Abc().f.size()) - 1;
  std::copy(Abc().f.begin(), Abc().f.end(), table->Frequency.begin());
  std::copy(Abc().y.begin(), Abc().y.end(), table->Intensity.begin());
  CallLog log(1000, 700, 96);
  display::PlotInputs inputs;
  // measured stays alive past DrawPlot, as the trace's spans into it require.
  const Series measured = Lines(600, 0.4, 101, {{612, 0.9, 0.5}});
  inputs.traces.push_back({measured.f, measured.y, display::kMeasuredColour, "measured.csv", true});
  // Unlike Recording, nothing catches here: an exception fails the test instead of being recorded.
  const display::PlotFrame f = display::DrawPlot(log, *table, testing_support::DesignedSettings(), inputs);
  log.Add("frame", {f.left, f.right, f.top, f.bottom, f.fLeft, f.fRight, f.vBottom, f.vTop, f.divisor});
  std::string text;
  for (const std::string& line : log.lines) text += line + "\n";
  return text;
}

// For example, "one-point" maps to RECORDED_PLOTS_DIR/one-point.txt.
std::string PathOf(const std::string& name) { return std::string(RECORDED_PLOTS_DIR) + "/" + name + ".txt"; }

void Compare(const std::string& name, const std::string& drawn) {
  const std::string path = PathOf(name);
  // The variable merely has to exist, even if empty. The file is then written in binary so the LF
  // endings stay as drawn, and nothing is compared.
  if (std::getenv("NMR_RECORD_PLOTS") != nullptr) {
    std::ofstream(path, std::ios::binary) << drawn;
    return;
  }
  std::ifstream file(path, std::ios::binary);
  // The fatal assertion leaves only this Compare, so the test still goes on to the next case.
  ASSERT_TRUE(file) << "no recording " << path;
  std::stringstream recorded;
  recorded << file.rdbuf();
  if (recorded.str() == drawn) return;
  // The first call that differs, with its place.
  std::istringstream a(recorded.str()), b(drawn);
  std::string lineA, lineB;
  // n counts lines from 1, one line per drawing call, with the frame or error line last.
  for (int n = 1;; ++n) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA)), moreB = static_cast<bool>(std::getline(b, lineB));
    if (!moreA && !moreB) break;
    // When one text runs out first, the missing side is shown as "(end)".
    if (!moreA || !moreB || lineA != lineB) {
      ADD_FAILURE() << name << ", call " << n << ": recorded \"" << (moreA ? lineA : "(end)") << "\", drawn \""
                    << (moreB ? lineB : "(end)") << "\"";
      // Only the first difference of each recording is reported.
      return;
    }
  }
}

TEST(RecordedPlots, EveryCallOfEveryKindOfPlotIsAsRecorded) {
  // Failures are non-fatal, so every case and then the table recording are compared even after a
  // mismatch.
  for (const Case& c : Cases()) Compare(c.name, Recording(c));
  Compare("table-with-measured", TableRecording());
}

}  // namespace
