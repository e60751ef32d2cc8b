// The printed page on a recording canvas: the parameter listing of each
// program (texts, rows, derived values), the page's plot and the page
// composed before it is printed. The standard page is 1000 x 800 pixels with
// 5 % margins: the listing starts at x = 50 + 100, row n at y = 40 + 24 n.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "display/canvas_recording.h"
#include "display/plot_options.h"
#include "engine/errors.h"
#include "engine/run.h"
#include "engine/spectrum_table.h"
#include "programs/program.h"
#include "tests/display/recording_canvas.h"
#include "tests/test_support.h"

namespace {

using display::ListingLine;
using testing_support::RecordingCanvas;

}  // namespace

namespace display {
void PrintTo(const ListingLine& line, std::ostream* out) { *out << line.row << " \"" << line.text << "\""; }
}  // namespace display

namespace {

// A program's page after a run of its values (the defaults unless changed):
// a table of eleven points from FMIN with one line, the designed plot
// options, and the values the page lists.
struct Printed {
  explicit Printed(const programs::Program& program, const testing_support::KeyTexts& texts = {})
      : program(program), values(testing_support::Values(program.model(), texts)) {
    table->PointCount = 10;
    for (int k = 0; k <= 10; ++k) {
      table->Frequency[k] = values["FMIN"] + k;
      table->Intensity[k] = k == 5 ? 1.0 : 0.1;
    }
  }
  display::Listing Listing() const { return program.listing(values); }
  std::size_t ListingLines() const { return Listing().left.size() + Listing().right.size(); }
  // The page as printed: normalised as the caller says, the listing of the
  // values above the plot when asked for, and any further traces.
  void Draw(display::Canvas& page, bool normalise, bool listParameters,
            std::span<const display::Trace> traces = {}) const {
    engine::PlotSettings printed = settings;
    printed.Normalise = normalise;
    display::PlotInputs inputs = programs::PlotInputsOf(program, values["FNORM"], false, display::Surface::Page);
    inputs.traces.assign(traces.begin(), traces.end());
    programs::DrawPrintedPage(page, program, *table, printed, inputs, listParameters ? &values : nullptr);
  }

  const programs::Program& program;
  engine::ParameterSet values;
  std::unique_ptr<engine::SpectrumTable> table = std::make_unique<engine::SpectrumTable>();
  engine::PlotSettings settings = testing_support::DesignedSettings();
};

TEST(ParameterListing, ThreeSpinDefaultsLineByLine) {
  const Printed trilex(programs::Trilex());
  const std::vector<ListingLine> expected = {
      {0, "Normalisation Factor = 1"},
      {1, "Frequency Min. =600:  Max. =640:  Increment =0.05"},
      {2, "Frequency VA =610  Hz"},
      {3, "Frequency VB =620  Hz"},
      {4, "Frequency VC =630  Hz"},
      {5, "Scalar coupling JAB =5  Hz"},
      {6, "Scalar coupling JAC =5  Hz"},
      {7, "Scalar coupling JBC =5  Hz"},
      {8, "Radio Frequency Field =0.1  nT   : GAMA(proton)*B1/2Pi = 4.2577E-03 Hz"},
      {10, "Spectrometer Window =0.01  Hz"},
      {11, "Random Field at nucleus A =0.5  rad -1/2 sec -1/2    :     FA*FA=3.9789E-02 Hz"},
      {12, "Random Field at nucleus B =0.5  rad -1/2 sec -1/2    :     FB*FB=3.9789E-02 Hz"},
      {13, "Random Field at nucleus C =0.5  rad -1/2 sec -1/2    :     FC*FC=3.9789E-02 Hz"},
      {14, "Correlation of Random Fields at A&B =0"},
      {15, "Correlation of Random Fields at A&C =0"},
      {16, "Correlation of Random Fields at B&C =0"},
      {17, "Scalar II field (Quadrupolar) at nucleus A =0.1  rad -1/2 sec -1/2    :     QA*QA=1.5916E-03 Hz"},
      {18, "Scalar II field (Quadrupolar) at nucleus B =0.1  rad -1/2 sec -1/2    :     QB*QB=1.5916E-03 Hz"},
      {19, "Scalar II field (Quadrupolar) at nucleus C =0.1  rad -1/2 sec -1/2    :     QC*QC=1.5916E-03 Hz"},
      {20, "Ratio of scalar couplings to quadrupolar nucleus JQAB =1"},
      {21, "Ratio of scalar couplings to quadrupolar nucleus JQAC =1"},
      {22, "Dipolar modulation Field DAB=0.01  rad -1/2 sec -1/2    :     DAB*DAB=1.5916E-05 Hz"},
      {23, "Dipolar modulation Field DAC=0.01  rad -1/2 sec -1/2    :     DAC*DAC=1.5916E-05 Hz"},
      {24, "Dipolar modulation Field DBC=0.01  rad -1/2 sec -1/2    :     DBC*DBC=1.5916E-05 Hz"},
      {25, "Dipolar correlation DA=5E-6"},
      {26, "Dipolar correlation DB=5E-6"},
      {27, "Dipolar correlation DC=5E-6"},
  };
  EXPECT_EQ(trilex.Listing(), (display::Listing{expected, {}}));
}

TEST(ParameterListing, TwoSpinDefaultsLineByLine) {
  const Printed duolex(programs::Duolex());
  const std::vector<ListingLine> expected = {
      {0, "Normalisation Factor = 1:  Centre Frequency =0"},
      {1, "Frequency Min. =-10:  Max. =10:  Increment =0.01"},
      {3, "Chemical Shift =5  Hz:  Jab scalar coupling =2  Hz"},
      {5, "Radio Frequency Field =0.1  nT   : GAMA(proton)*B1/2Pi = 4.2577E-03 Hz"},
      {6, "Phase Error =0  % dispersion mode"},
      {7, "Spectrometer Window =0.01  Hz"},
      {9, "Random Field at nucleus A =0.1  rad -1/2 sec -1/2    :     FA*FA=1.5916E-03 Hz"},
      {10, "Correlation of Random Fields at A&B =1"},
      {11, "Asymmetry of random fields at A&B =0"},
      {13, "AB Exchange mean residence time =1000  secs."},
      {15, "Scalar II field (Quadrupolar) at nucleus A =0  rad -1/2 sec -1/2    :     QA*QA=0.0000E+00 Hz"},
      {16, "Ratio of scalar couplings to quadrupolar nucleus =1"},
      {18, "Dipolar Field =0  rad -1/2 sec -1/2    :     D*D=0.0000E+00 Hz"},
  };
  EXPECT_EQ(duolex.Listing(), (display::Listing{expected, {}}));
}

std::string Row(const std::vector<ListingLine>& lines, int row) {
  for (const auto& line : lines) {
    if (line.row == row) return line.text;
  }
  return "(no row " + std::to_string(row) + ")";
}

// The dipolar correlations are the products of the run's values, each
// with its own pair of modulation fields.
TEST(ParameterListing, DipolarCorrelationsAreTheProductsOfTheRun) {
  const Printed trilex(programs::Trilex(),
                       {{"DA", "2"}, {"DB", "3"}, {"DC", "5"}, {"DAB", "7"}, {"DAC", "11"}, {"DBC", "13"}});
  const auto lines = trilex.Listing().left;
  EXPECT_EQ(Row(lines, 25), "Dipolar correlation DA=154");   // 2 * 7 * 11
  EXPECT_EQ(Row(lines, 26), "Dipolar correlation DB=273");   // 3 * 13 * 7
  EXPECT_EQ(Row(lines, 27), "Dipolar correlation DC=715");   // 5 * 13 * 11
}

// Rows 3 H div 100 apart as designed, closer where the listing would reach
// past 45 % of the page, never closer than 1.2 lines. The recording canvas
// measures a line of 7 points as 1.2 em: 11.2 pixels at 96 per inch, 70 at 600.
TEST(ParameterListing, LinesStandAtTheirRowsInTheScaleFont) {
  const struct {
    int width, height, ppi, xoffset, lastRow;
    int left, top, step;
  } cases[] = {
      {1000, 800, 96, 5, 9, 150, 40, 24},
      {1000, 800, 96, 20, 9, 300, 40, 24},
      {1000, 800, 96, 5, 18, 150, 40, 17},   // (360 - 40 - 11.2) / 18
      {1000, 800, 96, 5, 27, 150, 40, 14},   // 1.2 lines
      {4961, 7016, 600, 5, 9, 248 + 496, 350, 210},  // an A4 page at 600 dpi: 3 H div 100 = 210
      {4961, 7016, 600, 5, 27, 248 + 496, 350, 101},
  };
  for (const auto& c : cases) {
    const std::vector<ListingLine> lines = {{0, "first"}, {c.lastRow / 2, "middle"}, {c.lastRow, "last"}};
    RecordingCanvas page(c.width, c.height, c.ppi);
    engine::PlotSettings settings;
    settings.FONTSCALE = 7;
    settings.XOFFSET = c.xoffset;
    display::ParameterListing(page, lines, settings);
    ASSERT_EQ(page.texts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(page.texts[i].x, c.left);
      EXPECT_EQ(page.texts[i].y, c.top + lines[i].row * c.step) << c.height << " " << c.lastRow;
      EXPECT_EQ(page.texts[i].text, lines[i].text);
      EXPECT_EQ(page.texts[i].fontSize, 7);
    }
    const auto& last = page.texts.back();
    EXPECT_EQ(display::PlaceListing(page, c.lastRow, settings).bottom, last.y + last.height);
  }
}

// The page: the plot in the printed fonts, normalised as asked at the time
// of printing, the listing after the plot only when asked for.
TEST(PrintedPage, PlotThenListingWithTheCallersNormalise) {
  Printed duolex(programs::Duolex());
  duolex.settings.FONTTITLE = 17, duolex.settings.FONTAXIS = 11, duolex.settings.FONTSCALE = 7;

  RecordingCanvas plain(1000, 800);
  duolex.Draw(plain, /*normalise=*/true, /*listParameters=*/false);
  EXPECT_EQ(plain.FindText("Normalisation Factor = 1:  Centre Frequency =0"), nullptr);
  const auto* title = plain.FindText("Title for Plot");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->fontSize, 17);
  const auto* xLabel = plain.FindText("X axis label (Frequency)");
  ASSERT_NE(xLabel, nullptr);
  EXPECT_EQ(xLabel->fontSize, 11);
  // Normalised: the spectrum reaches 1 at the top of the plot area (without,
  // it keeps a quarter of head-room and the scale runs past 1).
  EXPECT_NE(plain.FindText("1.0"), nullptr);
  EXPECT_EQ(plain.FindText("1.2"), nullptr);

  RecordingCanvas listed(1000, 800);
  duolex.Draw(listed, /*normalise=*/false, /*listParameters=*/true);
  EXPECT_NE(listed.FindText("1.2"), nullptr);
  ASSERT_GT(listed.texts.size(), 13u);
  const auto& first = listed.texts[listed.texts.size() - 13];
  EXPECT_EQ(first.text, "Normalisation Factor = 1:  Centre Frequency =0");
  EXPECT_EQ(first.fontSize, 7);
}

// On pages of the usual sizes and resolutions the listing, the captions, the
// title and the tick labels of either program stand clear of each other.
TEST(PrintedPage, NoTextOverprintsAnother) {
  const Printed two(programs::Duolex()), three(programs::Trilex());
  const struct {
    int width, height;
    double ppi;
  } pages[] = {{4961, 7016, 600}, {2480, 3508, 300}, {2550, 3300, 300}, {1240, 1754, 150}};
  for (const auto& page : pages) {
    RecordingCanvas a(page.width, page.height, page.ppi), b(page.width, page.height, page.ppi);
    two.Draw(a, false, true);
    three.Draw(b, true, true);
    for (const RecordingCanvas* canvas : {&a, &b}) {
      for (std::size_t i = 0; i < canvas->texts.size(); ++i) {
        for (std::size_t j = i + 1; j < canvas->texts.size(); ++j) {
          EXPECT_FALSE(canvas->texts[i].Overlaps(canvas->texts[j]))
              << page.width << " x " << page.height << ": \"" << canvas->texts[i].text << "\" and \""
              << canvas->texts[j].text << "\"";
        }
      }
    }
  }
}

// The listing stands above the plot: no line of it crosses a trace (the
// box around all its points), on the page of each program, with a measured
// spectrum beside the simulation or without.
TEST(PrintedPage, TheListingStandsAboveTheTraces) {
  const Printed two(programs::Duolex()), three(programs::Trilex());
  Printed four(programs::Polylex(), {{"N", "4"}, {"FINC", "0.5"}}), five(programs::Polylex(), {{"N", "5"}, {"FINC", "0.5"}});
  for (Printed* polylex : {&four, &five}) {
    const engine::RunResult run = engine::Run(polylex->values);
    ASSERT_TRUE(run.Completed());
    engine::FillTable(*polylex->table, run);
  }
  // A measured spectrum reaching the top of the plot area.
  std::vector<double> f, y;
  for (int k = 0; k <= 100; ++k) {
    f.push_back(595 + 0.8 * k);
    y.push_back(k == 50 ? 3.0 : 0.1);
  }
  const std::vector<display::Trace> measured{{f, y, display::kMeasuredColour, "measured.csv", true}};
  const struct {
    const char* name;
    const Printed* printed;
  } programs[] = {
      {"duolex", &two},
      {"trilex", &three},
      {"polylex N = 4", &four},
      {"polylex N = 5", &five},
  };
  const struct {
    int width, height;
    double ppi;
  } pages[] = {{4961, 7016, 600}, {2550, 3300, 300}, {3508, 2480, 300}, {1000, 800, 96}};
  for (const auto& program : programs) {
    for (const auto& size : pages) {
      for (bool withMeasured : {false, true}) {
        const std::string what = std::string(program.name) + ", " + std::to_string(size.width) + " x " +
                                 std::to_string(size.height) + (withMeasured ? ", measured" : "");
        RecordingCanvas page(size.width, size.height, size.ppi);
        program.printed->Draw(page, false, true, withMeasured ? std::span(measured) : std::span<const display::Trace>());
        const std::size_t listed = program.printed->ListingLines();
        ASSERT_GE(page.texts.size(), listed) << what;
        for (const display::Rgb colour : {display::kBlue, display::kMeasuredColour}) {
          const auto lines = page.LinesIn(colour);
          if (lines.empty()) continue;
          double left = lines[0].x1, right = left, top = lines[0].y1, bottom = top;
          for (const auto& line : lines) {
            left = std::min({left, line.x1, line.x2});
            right = std::max({right, line.x1, line.x2});
            top = std::min({top, line.y1, line.y2});
            bottom = std::max({bottom, line.y1, line.y2});
          }
          // The listing is drawn last.
          for (std::size_t i = page.texts.size() - listed; i < page.texts.size(); ++i) {
            const auto& text = page.texts[i];
            EXPECT_FALSE(text.x < right && left < text.x + text.width && text.y < bottom && top < text.y + text.height)
                << what << ": \"" << text.text << "\" crosses the trace";
          }
        }
        for (std::size_t i = 0; i < page.texts.size(); ++i) {
          for (std::size_t j = i + 1; j < page.texts.size(); ++j) {
            EXPECT_FALSE(page.texts[i].Overlaps(page.texts[j]))
                << what << ": \"" << page.texts[i].text << "\" and \"" << page.texts[j].text << "\"";
          }
        }
      }
    }
  }
}

// A listing in a font so large that it leaves no room for the plot is
// refused with a message that names the font size, before anything is drawn.
TEST(PrintedPage, AListingThatLeavesNoRoomForThePlotIsRefused) {
  Printed trilex(programs::Trilex());
  RecordingCanvas fits(4961, 7016, 600);
  trilex.settings.FONTSCALE = 12;
  trilex.Draw(fits, false, true);
  trilex.settings.FONTSCALE = 40;
  RecordingCanvas page(4961, 7016, 600);
  try {
    trilex.Draw(page, false, true);
    ADD_FAILURE() << "no error";
  } catch (const engine::Error& error) {
    EXPECT_STREQ(error.what(),
                 "The parameter listing in font size 40 leaves no room for the plot on this page: choose a smaller "
                 "font size for axis scale");
  }
  EXPECT_TRUE(page.texts.empty());
  EXPECT_TRUE(page.lines.empty());
  trilex.Draw(page, false, false);  // without the listing the page is drawn
  EXPECT_FALSE(page.lines.empty());
}

// A listing value that overflows stops the page before anything is drawn.
TEST(PrintedPage, OverflowInTheListingDrawsNothing) {
  const Printed trilex(programs::Trilex(), {{"FB", "1e200"}});  // its square overflows
  RecordingCanvas page(1000, 800);
  try {
    trilex.Draw(page, false, true);
    ADD_FAILURE() << "no error";
  } catch (const engine::ArithmeticError& error) {
    EXPECT_STREQ(error.what(), "Floating point overflow");
  }
  EXPECT_TRUE(page.texts.empty());
  EXPECT_TRUE(page.lines.empty());
  trilex.Draw(page, false, false);  // the plot alone needs no square
  EXPECT_FALSE(page.lines.empty());
}

// A composed page played back draws exactly what drawing it directly does.
TEST(CanvasRecording, PlaysBackEveryCallInOrder) {
  const Printed trilex(programs::Trilex());
  RecordingCanvas direct(700, 500);
  trilex.Draw(direct, false, true);
  display::CanvasRecording recording(700, 500, direct.PixelsPerInch(),
                                     [&direct](int points, std::string_view text) { return direct.MeasureText(points, text); });
  trilex.Draw(recording, false, true);
  RecordingCanvas played(700, 500);
  recording.PlayBack(played);
  ASSERT_EQ(played.lines.size(), direct.lines.size());
  ASSERT_EQ(played.texts.size(), direct.texts.size());
  ASSERT_EQ(played.moves.size(), direct.moves.size());
  for (std::size_t i = 0; i < direct.lines.size(); ++i) {
    const auto &a = direct.lines[i], &b = played.lines[i];
    EXPECT_TRUE(a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.colour == b.colour &&
                a.width == b.width)
        << "line " << i;
  }
  for (std::size_t i = 0; i < direct.texts.size(); ++i) {
    const auto &a = direct.texts[i], &b = played.texts[i];
    EXPECT_TRUE(a.x == b.x && a.y == b.y && a.text == b.text && a.fontSize == b.fontSize) << "text " << i;
  }
}

TEST(PlotOptions, NumberTextsAreWholeNumbersAndTheEmptyTextIsSkipped) {
  const engine::PlotNumberField& pen = engine::PlotNumberFields()[0];
  ASSERT_EQ(pen.key, "PENSIZE");
  engine::PlotSettings settings;
  settings.PENSIZE = 4;
  display::ApplyPlotNumber(pen, settings, "");
  EXPECT_EQ(settings.PENSIZE, 4);
  display::ApplyPlotNumber(pen, settings, "-2");
  EXPECT_EQ(settings.PENSIZE, -2);
  for (const char* bad : {"1x", "-", "2.0", "3000000000"}) {
    EXPECT_THROW(display::ApplyPlotNumber(pen, settings, bad), engine::ConversionError) << bad;
    EXPECT_EQ(settings.PENSIZE, -2);
  }
}

}  // namespace
