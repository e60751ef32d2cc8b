// The N-spin program through the engine: its run and finish message, its
// observations, a scan through N, its parameter files and its printed
// listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "display/parameter_listing.h"
#include "engine/errors.h"
#include "engine/run.h"
#include "formats/format_error.h"
#include "formats/parameter_file.h"
#include "models/polylex/basis.h"
#include "models/polylex/description.h"
#include "programs/program.h"
#include "tests/test_support.h"

namespace {

using testing_support::ErrorOf;
using testing_support::KeyTexts;

const programs::Program& Polylex() { return programs::Polylex(); }

// A small sweep of the default system of N spins.
engine::ParameterSet Small(int N, const KeyTexts& more = {}, std::string_view observe = "default") {
  KeyTexts texts = {{"N", std::to_string(N)}, {"FMIN", "600"}, {"FMAX", "640"}, {"FINC", "0.5"}};
  texts.insert(texts.end(), more.begin(), more.end());
  return testing_support::Values(Polylex().model(), texts, observe);
}

TEST(PolylexProgram, ARunReportsItsSolver) {
  const engine::RunResult result = engine::Run(Small(4));
  ASSERT_TRUE(result.Completed());
  ASSERT_EQ(result.pointCount, 81);
  EXPECT_EQ(result.frequency.size(), 82u);
  const std::string finish = Polylex().finishMessage(result);
  EXPECT_TRUE(finish.starts_with("Calculation Finished\r\nSolved 256 simultaneous equations at each of 81 points\r\n"
                                 "Now Plot or Print\r\n\r\nCalculation time "))
      << finish;
  EXPECT_NE(finish.find(" ms\r\nMethod: pole expansion, estimated error "), std::string::npos) << finish;
  EXPECT_TRUE(result.report.starts_with("pole expansion, estimated error ")) << result.report;

  // The dense solve at every point, as --exact asks, to the same spectrum.
  const engine::RunResult exact = engine::Run(Small(4), {0, {true, true}});
  EXPECT_NE(Polylex().finishMessage(exact).find("Method: dense solve at every point"), std::string::npos);
  for (std::size_t k = 0; k < exact.intensity.size(); ++k) {
    EXPECT_NEAR(exact.intensity[k], result.intensity[k], 1e-12) << k;
  }
}

// What a run observes is checked against its system before anything is
// built, with a message that names the observation.
TEST(PolylexProgram, ObservationsTheSystemDoesNotHaveAreRefused) {
  const struct {
    const char* observe;
    const char* message;
  } cases[] = {
      {"SPIN5", "Spin 5 does not exist: the spins are 1 to 4"},
      {"SPIN10", "\"SPIN10\": the spin observed is SPIN1 to SPIN9"},
      {"P1617Im", "\"P1617Im\" is no element of the 4-spin system"},
      {"SPIN1,P11", "SPIN1 observes a spin's magnetisation and stands alone"},
      {"P11,,P22", "An empty element name in the observation list"},
      {"", "The observation is empty"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf([&] { engine::Run(Small(4, {}, c.observe)); });
    EXPECT_TRUE(error.starts_with(c.message)) << c.observe << ": " << error;
  }
}

TEST(PolylexProgram, ObservationTexts) {
  for (const char* text : {"default", "SPIN3", "none", "P11,P12Im,P1516Re"}) {
    EXPECT_EQ(engine::ObservationText(engine::ParseObservation(text)), text);
  }
  EXPECT_EQ(engine::ParseObservation(" P11 , P22 ").elements, (std::vector<std::string>{"P11", "P22"}));

  // The spin's magnetisation and the elements named alike give the same
  // spectrum, up to FNORM, which weighs the spin's lines only.
  const polylex::Basis basis(2);
  std::string names;
  for (const polylex::Basis::Element& e : basis.Elements()) {
    if (e.q == 1 && basis.FlippedSpin(e.a, e.b) == 1) names += (names.empty() ? "" : ",") + basis.UnknownName(e.im);
  }
  const engine::RunResult spin = engine::Run(Small(2, {{"FNORM", "3"}}, "SPIN1"));
  const engine::RunResult elements = engine::Run(Small(2, {{"FNORM", "3"}}, names));
  for (int k = 0; k <= 81; ++k) EXPECT_NEAR(spin.intensity[k], 3 * elements.intensity[k], 1e-12);
  EXPECT_EQ(elements.allPopulationsObserved, false);

  // Every population observed: the plot's top is 2.
  const engine::RunResult populations = engine::Run(Small(2, {}, "P11,P22,P33,P44"));
  EXPECT_EQ(populations.allPopulationsObserved, true);
  EXPECT_NEAR(populations.intensity[40], 1, 1e-9);
}

// N through a scan: each run its own system; a value no system has fails
// alone.
TEST(PolylexScan, ThroughTheNumberOfSpins) {
  const auto runs = engine::RunScan(Small(3), "N", std::vector<double>{2, 6, 3});
  ASSERT_TRUE(runs[0].Completed()) << runs[0].failure;
  EXPECT_EQ(runs[0].result->unknowns, 16);
  EXPECT_EQ(runs[1].failure,
            "N = 6 needs groups of equivalent spins (EQ, such as 123,45): without them polylex solves 2 to 5 spins");
  ASSERT_TRUE(runs[2].Completed()) << runs[2].failure;
  EXPECT_EQ(runs[2].result->intensity, engine::Run(Small(3), {1}).intensity);
}

// A scan through a group's first key takes the group's other members with
// it; a scan through a member contradicts its group.
TEST(PolylexScan, TheMembersOfAGroupGoWithTheScannedKey) {
  const engine::ParameterSet grouped = Small(3, {{"EQ", "12"}, {"V1", "615"}, {"V2", "615"}});
  const auto runs = engine::RunScan(grouped, "V1", std::vector<double>{612, 618});
  ASSERT_TRUE(runs[0].Completed()) << runs[0].failure;
  EXPECT_EQ(runs[0].result->intensity,
            engine::Run(Small(3, {{"EQ", "12"}, {"V1", "612"}, {"V2", "612"}}), {1}).intensity);
  EXPECT_TRUE(runs[1].Completed()) << runs[1].failure;
  EXPECT_EQ(engine::RunScan(grouped, "V2", std::vector<double>{612})[0].failure,
            "V2 = 612 disagrees with V1 = 615: the spins of EQ = 12 are equivalent and share it");
}

// Scans run through the exchange's rates and population, each run the run
// of its value; site B's keys without values of their own go with a scan
// through site A's, those given values keep them.
TEST(PolylexScan, ThroughTheExchangeAndSiteAsKeys) {
  const KeyTexts twoSites = {{"SITES", "2"}, {"KAB", "5"}, {"PB", "0.4"}, {"V1B", "612"}, {"XPERM", "21"}};
  const engine::ParameterSet values = Small(2, twoSites);
  for (const auto& [key, value] : {std::pair{"XRATE", 30.0}, {"KAB", 80.0}, {"PB", 0.25}}) {
    const auto runs = engine::RunScan(values, key, std::vector<double>{value});
    ASSERT_TRUE(runs[0].Completed()) << key << ": " << runs[0].failure;
    KeyTexts typed = twoSites;
    typed.emplace_back(key, engine::ShortestValueText(value));
    EXPECT_EQ(runs[0].result->intensity, engine::Run(Small(2, typed), {1}).intensity) << key;
  }
  // V2B follows V2 through the scan; V1B keeps 612 while V1 moves.
  const auto runs = engine::RunScan(values, "V2", std::vector<double>{625});
  ASSERT_TRUE(runs[0].Completed()) << runs[0].failure;
  KeyTexts moved = twoSites;
  moved.insert(moved.end(), {{"V2", "625"}, {"V2B", "625"}});
  EXPECT_EQ(runs[0].result->intensity, engine::Run(Small(2, moved), {1}).intensity);
  EXPECT_EQ(engine::RunScan(values, "V1", std::vector<double>{615})[0].result->intensity,
            engine::Run(Small(2, {{"SITES", "2"}, {"KAB", "5"}, {"PB", "0.4"}, {"V1B", "612"}, {"V1", "615"}}), {1})
                .intensity);
  // A scan value that is no permutation is refused by name in its run.
  EXPECT_EQ(engine::RunScan(values, "MAP", std::vector<double>{3})[0].failure,
            "MAP = 3 is no permutation of spins: give it as text, such as 2143");
}

// A file keeps every spin's keys, whatever N, and reads back to itself; N is
// a whole number.
TEST(PolylexFiles, ParameterFilesKeepEverySpinAndRoundTrip) {
  const formats::ParameterSchema schema = formats::SchemaOf(Polylex().model());
  formats::ParameterSet set;
  for (const engine::Parameter& parameter : Polylex().model().Parameters()) {
    const std::string text = parameter.key == "N"    ? "3"
                             : parameter.key == "EQ" ? "23"
                             : parameter.key == "V5" ? "671.25"
                                                     : parameter.defaultText;
    set.values.emplace_back(parameter.key, text);
  }
  set.title = "ABC = x";
  set.observe = engine::ParseObservation("SPIN2");
  const std::string file = formats::FormatParameterFile(schema, set);
  EXPECT_TRUE(file.starts_with("# polylex parameters, version 2\nN = 3\nEQ = 23\nFNORM = 1.0\nV1 = 610.0\n")) << file;
  EXPECT_NE(file.find("\nV5 = 671.25\n"), std::string::npos);
  EXPECT_NE(file.find("\nJ45 = 4.0\n"), std::string::npos);
  EXPECT_NE(file.find("\nTITLE = ABC = x\nOBSERVE = SPIN2\n"), std::string::npos) << file;
  EXPECT_EQ(formats::ParseParameterFile(file, "run.par", schema), set);

  const struct {
    const char* content;
    const char* message;
  } bad[] = {
      {"# polylex parameters\nN = 4.5\n", "run.par, line 2: \"4.5\" is an invalid integer"},
      {"# polylex parameters\nOBSERVE = SPIN2,P11\n", "run.par, line 2: SPIN2 observes a spin's magnetisation"},
      {"# polylex parameters\nOBSERVE = P300300\n", "run.par, line 2: unknown element box \"P300300\""},
      {"# polylex parameters\nVA = 610\n", "run.par, line 2: unknown key \"VA\""},
      {"# polylex parameters\nEQ = 12,3\n", "run.par, line 2: EQ = \"12,3\": the group \"3\" has one spin"},
      {"# trilex parameters\nVA = 610\n", "run.par, line 1: the file holds trilex parameters, not polylex"},
  };
  for (const auto& c : bad) {
    try {
      formats::ParseParameterFile(c.content, "run.par", schema);
      ADD_FAILURE() << c.content;
    } catch (const formats::FormatError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
  }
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

// Files keep the exchange's texts as typed: a permutation, and site B's
// keys without texts, which follow site A's keys when read.
TEST(PolylexFiles, ExchangeKeysFollowSiteAUnlessGiven) {
  const engine::Model& NSpin = Polylex().model();
  // A file that gives V1 and no V1B, or V1B without a text, reads the same.
  const formats::ParameterSchema schema = formats::SchemaOf(NSpin);
  for (const char* line : {"", "V1B = \n"}) {
    const formats::ParameterSet file = formats::ParseParameterFile(
        std::string("# polylex parameters, version 2\nN = 3\nSITES = 2\nXPERM = 321\nV1 = 700\n") + line + "# end\n",
        "run.par", schema);
    engine::ParameterSet read(NSpin);
    for (const auto& [key, text] : file.values) read.Set(key, engine::ValueOfText(*NSpin.Find(key), text));
    EXPECT_EQ(polylex::RunParametersOf(read).VB[0], 700) << line;
    EXPECT_EQ(polylex::RunParametersOf(read).XPERM, (engine::SpinPermutation{3, 2, 1})) << line;
  }
  EXPECT_NE(ErrorOf([&] {
              formats::ParseParameterFile("# polylex parameters, version 2\nMAP = 2a\n# end\n", "run.par", schema);
            }).find("run.par, line 2: MAP = \"2a\" is no permutation of the spins"),
            std::string::npos);
}

TEST(PolylexListing, FamilyWordingForTheSpinsAndPairsOfTheRun) {
  engine::ParameterSet values(Polylex().model());
  values.Set("N", 3);
  const display::Listing listing = Polylex().listing(values);
  const auto has = [](const std::vector<display::ListingLine>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.text == text; });
  };
  EXPECT_TRUE(has(listing.left, "Frequency V1 =610  Hz"));
  EXPECT_TRUE(has(listing.left, "Scalar coupling J12 =5  Hz"));
  EXPECT_TRUE(has(listing.left, "Number of Spins =3"));
  // A group of equivalent spins beside N; its members list their group's values.
  values.Set("EQ", engine::ValueOfText(*Polylex().model().Find("EQ"), "12"));
  engine::FollowLeaders(values);
  const display::Listing grouped = Polylex().listing(values);
  EXPECT_TRUE(has(grouped.left, "Number of Spins =3:  Equivalent Spins =12"));
  EXPECT_TRUE(has(grouped.left, "Frequency V2 =610  Hz"));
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
  values.Set("N", 5);
  TextPage page;
  engine::PlotSettings settings;
  settings.FONTSCALE = 6;
  settings.XOFFSET = 5;
  display::DrawListing(page, Polylex().listing(values), settings);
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
