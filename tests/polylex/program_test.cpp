// The N-spin program without its window: the Calculate run from the edits'
// texts, bad input, the intake of cells beyond N, the observation texts,
// parameter files, scans and the printed listing.
#include "models/polylex/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/canvas.h"
#include "display/polylex_listing.h"
#include "engine/errors.h"
#include "formats/format_error.h"
#include "formats/parameter_file.h"
#include "models/polylex/files.h"
#include "models/polylex/sweep.h"

namespace {

using namespace polylex;

class Recorded final : public engine::MessageSink {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

// A small sweep of the default system of N spins.
TextInputs Small(int N) {
  TextInputs inputs;
  inputs.SetKey("N", std::to_string(N));
  inputs.SetKey("FMIN", "600");
  inputs.SetKey("FMAX", "640");
  inputs.SetKey("FINC", "0.5");
  return inputs;
}

TEST(PolylexProgram, CalculateFillsTheTableAndReportsTheSolver) {
  Program program;
  Recorded messages;
  ASSERT_EQ(program.CalculateClick(Small(4), messages), engine::RunOutcome::Completed);
  ASSERT_EQ(messages.messages.size(), 1u);
  const std::string& finish = messages.messages[0];
  EXPECT_TRUE(finish.starts_with("Calculation Finished\r\nSolved 256 simultaneous equations at each of 81 points\r\n"
                                 "Now Plot or Print\r\n\r\nCalculation time "))
      << finish;
  EXPECT_NE(finish.find(" ms\r\nMethod: pole expansion, estimated error "), std::string::npos) << finish;

  const engine::SpectrumTable& table = program.Spectrum();
  ASSERT_EQ(table.PointCount, 81);
  RunParameters p = DefaultParameters();
  p.FMIN = 600;
  p.FMAX = 640;
  p.FINC = 0.5;
  const Spectrum reference = Calculate(p);
  ASSERT_EQ(reference.frequency.size(), 82u);
  for (std::size_t k = 0; k < reference.frequency.size(); ++k) {
    EXPECT_EQ(table.Frequency[k], reference.frequency[k]);
    EXPECT_NEAR(table.Intensity[k], reference.intensity[k], 1e-12);
  }
  EXPECT_EQ(program.Run().FINC, 0.5);
  EXPECT_FALSE(program.IntakePending);

  // The dense solve at every point, as --exact asks.
  program.Solver.method = Method::Dense;
  program.CalculateClick(Small(4), messages);
  EXPECT_NE(messages.messages.back().find("Method: dense solve at every point"), std::string::npos);
}

TEST(PolylexProgram, BadInputComputesNothing) {
  const struct {
    const char* key;  // nullptr: the observation
    const char* text;
    const char* message;
  } cases[] = {
      {"N", "7", "N must be 2, 3, 4 or 5: \"7\""},
      {"N", "4.0", "N must be 2, 3, 4 or 5: \"4.0\""},
      {nullptr, "SPIN5", "Spin 5 does not exist: the spins are 1 to 4"},
      {nullptr, "SPIN6", "\"SPIN6\": the spin observed is SPIN1 to SPIN5"},
      {nullptr, "P1617Im", "\"P1617Im\" is no element of the 4-spin system"},
      {nullptr, "SPIN1,P11", "SPIN1 observes a spin's magnetisation and stands alone"},
      {nullptr, "", "The observation is empty"},
  };
  for (const auto& c : cases) {
    Program program;
    TextInputs inputs = Small(4);
    if (c.key != nullptr) {
      inputs.SetKey(c.key, c.text);
    } else {
      inputs.edits[std::string(kObserveEdit)] = c.text;
    }
    Recorded messages;
    try {
      program.CalculateClick(inputs, messages);
      ADD_FAILURE() << c.text << ": no error";
    } catch (const InputError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
    EXPECT_TRUE(messages.messages.empty()) << c.text;
    EXPECT_EQ(program.Spectrum().PointCount, 0) << c.text;
  }
}

TEST(PolylexProgram, SweepsWithoutPointsOrWithTooManyAreRefused) {
  Program program;
  Recorded messages;
  ASSERT_EQ(program.CalculateClick(Small(2), messages), engine::RunOutcome::Completed);
  const double first = program.Spectrum().Intensity[0];
  const struct {
    const char* key;
    const char* text;
    const char* message;
  } cases[] = {
      {"FINC", "0.0001", "Too many data points 400001 \r\nMax 25001 - increase frequency increment or reduce range"},
      {"FINC", "-0.5", "The sweep has -79 points"},
  };
  for (const auto& c : cases) {
    program.ParameterEditChanged(std::string(c.key) + "t", c.text);
    EXPECT_EQ(program.CalculateClick(Small(2), messages), engine::RunOutcome::Refused);
    EXPECT_TRUE(messages.messages.back().starts_with(c.message)) << messages.messages.back();
    // The last spectrum stays, for Plot and Print.
    EXPECT_EQ(program.Spectrum().PointCount, 81);
    EXPECT_EQ(program.Spectrum().Intensity[0], first);
    EXPECT_EQ(program.Run().FINC, 0.5);
  }
}

// The first run reads the cells of the spins and pairs of N strictly; those
// beyond N are read where they hold numbers, and otherwise not used.
TEST(PolylexProgram, IntakeReadsTheCellsOfNAndKeepsTheOthers) {
  Program program;
  Recorded messages;
  TextInputs inputs = Small(3);
  inputs.SetKey("V4", "abc");
  inputs.SetKey("J45", "4.5");
  inputs.SetKey("DP12", "0.02");
  ASSERT_EQ(program.CalculateClick(inputs, messages), engine::RunOutcome::Completed);
  EXPECT_EQ(program.Parameters.V[3], 650);                      // the designed value stays
  EXPECT_EQ(program.Parameters.J[PairIndex(4, 5)], 4.5);        // for a later N = 5
  EXPECT_EQ(program.Parameters.DP[PairIndex(1, 2)], 0.02);

  // A bad text in a cell of N stops the intake there; it stays pending.
  Program second;
  TextInputs bad = Small(3);
  bad.SetKey("FNORM", "2");
  bad.SetKey("J23", "5,5");
  try {
    second.CalculateClick(bad, messages);
    ADD_FAILURE() << "no error";
  } catch (const engine::ConversionError& error) {
    EXPECT_EQ(error.Edit(), "J23t");  // the window marks the cell by this, whatever the wording
  }
  EXPECT_TRUE(second.IntakePending);
  EXPECT_EQ(second.Parameters.FNORM, 2);
  EXPECT_TRUE(second.Calculated);

  // After the intake the update handlers keep the values, with the near-zero
  // rule where the field has it; N changes keep every spin's values.
  EXPECT_TRUE(program.ParameterEditChanged("J12t", "0"));
  EXPECT_EQ(program.Parameters.J[PairIndex(1, 2)], 1e-5);
  EXPECT_TRUE(program.ParameterEditChanged("Nt", "5"));
  EXPECT_TRUE(program.ParameterEditChanged("Nt", "2"));
  EXPECT_EQ(program.Parameters.J[PairIndex(4, 5)], 4.5);
  EXPECT_THROW(program.ParameterEditChanged("V2t", "x"), engine::ConversionError);
  EXPECT_FALSE(program.ParameterEditChanged("PltTitle", "x"));
}

TEST(PolylexProgram, ObservationTexts) {
  const char* texts[] = {"default", "SPIN3", "none", "P11,P12Im,P1516Re"};
  for (const char* text : texts) EXPECT_EQ(ObservationText(ParseObservation(text)), text);
  EXPECT_EQ(ParseObservation(" P11 , P22 ").names, (std::vector<std::string>{"P11", "P22"}));

  // The spin's magnetisation and the elements named alike give the same
  // spectrum, up to FNORM, which weighs the spin's lines only.
  TextInputs inputs = Small(2);
  inputs.SetKey("FNORM", "3");
  inputs.edits[std::string(kObserveEdit)] = "SPIN1";
  Program spin, elements;
  Recorded messages;
  spin.CalculateClick(inputs, messages);
  const Basis basis(2);
  std::string names;
  for (const Basis::Element& e : basis.Elements()) {
    if (e.q == 1 && basis.FlippedSpin(e.a, e.b) == 1) names += (names.empty() ? "" : ",") + basis.UnknownName(e.im);
  }
  inputs.edits[std::string(kObserveEdit)] = names;
  elements.CalculateClick(inputs, messages);
  for (int k = 0; k <= 81; ++k) EXPECT_NEAR(spin.Spectrum().Intensity[k], 3 * elements.Spectrum().Intensity[k], 1e-12);
  EXPECT_FALSE(elements.AllPopulationsObserved);

  // Every population observed: the plot's top is 2.
  inputs.edits[std::string(kObserveEdit)] = "P11,P22,P33,P44";
  elements.CalculateClick(inputs, messages);
  EXPECT_TRUE(elements.AllPopulationsObserved);
  EXPECT_NEAR(elements.Spectrum().Intensity[40], 1, 1e-9);
}

TEST(PolylexFiles, ParameterFilesKeepEverySpinAndRoundTrip) {
  TextInputs inputs;
  inputs.SetKey("N", "3");
  inputs.SetKey("V5", "671.25");
  inputs.SetKey("J45", "-3.5");
  inputs.edits[std::string(kObserveEdit)] = "SPIN2";
  const PlotTexts texts{"ABC = x", "f", "I"};
  const std::string file = formats::FormatParameterFile(FileSchema(), ParameterSetOf(inputs, texts));
  EXPECT_TRUE(file.starts_with("# polylex parameters, version 2\nN = 3\nFNORM = 1.0\nV1 = 610.0\n")) << file;
  EXPECT_NE(file.find("\nV5 = 671.25\n"), std::string::npos);
  EXPECT_NE(file.find("\nJ45 = -3.5\n"), std::string::npos);
  EXPECT_NE(file.find("\nYOFFSET = 5\nTITLE = ABC = x\nXLABEL = f\nYLABEL = I\nOBSERVE = SPIN2\n"), std::string::npos);

  TextInputs back;
  PlotTexts backTexts;
  ApplyParameterSet(ReadParameterFile(file, "run.par"), back, backTexts);
  EXPECT_EQ(back.edits, inputs.edits);
  EXPECT_EQ(backTexts.title, texts.title);
  EXPECT_EQ(backTexts.yLabel, texts.yLabel);

  const struct {
    const char* content;
    const char* message;
  } bad[] = {
      {"# polylex parameters\nN = 7\n", "run.par: N must be 2, 3, 4 or 5: \"7\""},
      {"# polylex parameters\nN = 4.5\n", "run.par, line 2: \"4.5\" is an invalid integer"},
      {"# polylex parameters\nOBSERVE = SPIN2,P11\n", "run.par, line 2: SPIN2 observes a spin's magnetisation"},
      {"# polylex parameters\nOBSERVE = P3333\n", "run.par, line 2: unknown element box \"P3333\""},
      {"# polylex parameters\nVA = 610\n", "run.par, line 2: unknown key \"VA\""},
      {"# trilex parameters\nVA = 610\n", "run.par, line 1: the file holds trilex parameters, not polylex"},
  };
  for (const auto& c : bad) {
    try {
      ReadParameterFile(c.content, "run.par");
      ADD_FAILURE() << c.content;
    } catch (const formats::FormatError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
  }
}

// Every run of a scan is the run a user typing its value would get.
TEST(PolylexScan, EachColumnIsItsOwnRun) {
  const TextInputs inputs = Small(3);
  const std::vector<double> values{-2.5, 0, 4.75};
  const auto runs = RunScan(inputs, "J13t", values, {});
  ASSERT_EQ(runs.size(), 3u);
  for (const ScanRun& run : runs) {
    ASSERT_TRUE(run.Completed()) << run.failure;
    TextInputs typed = inputs;
    typed.SetKey("J13", run.valueText);
    Program program;
    Recorded messages;
    program.CalculateClick(typed, messages);
    ASSERT_EQ(run.intensity.size(), 82u);
    for (std::size_t k = 0; k < run.intensity.size(); ++k) {
      EXPECT_EQ(run.intensity[k], program.Spectrum().Intensity[k]) << run.valueText << " " << k;
    }
  }
  // A run that cannot be computed fails alone.
  const auto withBad = RunScan(inputs, "Nt", std::vector<double>{2, 6}, {});
  EXPECT_TRUE(withBad[0].Completed());
  EXPECT_EQ(withBad[1].failure, "N must be 2, 3, 4 or 5: \"6\"");
}

// A page that keeps its texts, each about half an em wide per character.
class TextPage final : public display::Canvas {
 public:
  struct Placed {
    double x, y, width;
  };
  int Width() const override { return 4960; }
  int Height() const override { return 7016; }
  double PixelsPerInch() const override { return 600; }
  display::TextExtent MeasureText(int points, std::string_view text) const override {
    return {0.55 * points * 600 / 72 * static_cast<double>(text.size()), 1.2 * points * 600 / 72};
  }
  void SetPen(display::Rgb, double) override {}
  void SetFontSize(int points) override { points_ = points; }
  void MoveTo(double, double) override {}
  void LineTo(double, double) override {}
  void TextOut(double x, double y, std::string_view text) override {
    texts.push_back({x, y, MeasureText(points_, text).width});
  }
  std::vector<Placed> texts;

 private:
  int points_ = 0;
};

TEST(PolylexListing, FamilyWordingForTheSpinsAndPairsOfTheRun) {
  RunParameters p = DefaultParameters();
  p.N = 3;
  const display::PolylexListing listing = display::PolylexListingLines(p);
  const auto has = [](const std::vector<display::ListingLine>& lines, const std::string& text) {
    for (const auto& line : lines) {
      if (line.text == text) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(listing.left, "Frequency V1 =610  Hz"));
  EXPECT_TRUE(has(listing.left, "Scalar coupling J12 =5  Hz"));
  EXPECT_TRUE(has(listing.left, "Number of Spins =3"));
  EXPECT_TRUE(has(listing.left, "Radio Frequency Field =0.1  nT   : GAMA(proton)*B1/2Pi = 4.2577E-03 Hz"));
  EXPECT_TRUE(has(listing.right, "Random Field at nucleus 1 =0.5  rad -1/2 sec -1/2    :     F1*F1=3.9789E-02 Hz"));
  EXPECT_TRUE(has(listing.right, "Dipolar modulation Field DP23=0.01  rad -1/2 sec -1/2    :     DP23*DP23=1.5916E-05 Hz"));
  EXPECT_FALSE(has(listing.left, "Frequency V4 =650  Hz"));  // not a spin of this run
  // 5 general lines, 3 shifts, 3 couplings, 3 correlations and their gaps;
  // 3 random fields, 3 scalar fields, 3 dipolar correlations, 3 modulations.
  EXPECT_EQ(listing.left.size(), 14u);
  EXPECT_EQ(listing.right.size(), 12u);

  // Five spins fit on the upper part of the page, above the plot: every
  // row there, the columns apart.
  p.N = 5;
  TextPage page;
  engine::PlotSettings settings;
  settings.FONTSCALE = 6;
  settings.XOFFSET = 5;
  display::DrawPolylexListing(page, display::PolylexListingLines(p), settings);
  ASSERT_EQ(page.texts.size(), 55u);
  const double left = page.texts.front().x;
  double lowest = 0, rightStart = page.Width(), rightTop = page.Height(), rightEnd = 0, leftEnd = 0;
  for (const auto& text : page.texts) {
    lowest = std::max(lowest, text.y);
    if (text.x > left) {
      rightStart = std::min(rightStart, text.x);
      rightTop = std::min(rightTop, text.y);
      rightEnd = std::max(rightEnd, text.x + text.width);
    }
  }
  for (const auto& text : page.texts) {
    if (text.x == left && text.y >= rightTop) leftEnd = std::max(leftEnd, text.x + text.width);
  }
  EXPECT_LT(lowest, display::kListingShare * page.Height());
  EXPECT_GT(lowest, 0.3 * page.Height());
  EXPECT_LT(leftEnd, rightStart);
  EXPECT_LT(rightEnd, page.Width());
}

}  // namespace
