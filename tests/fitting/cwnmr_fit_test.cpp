// `cwnmr fit` as a whole process, for each program: a fit that explains the
// data exits 0; one that does not says so on its last line, marks every
// error as not meaningful and exits 3, whatever the locale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "tests/comma_locale.h"
#include "tests/cwnmr_support.h"

namespace {

using cwnmr_testing::Result;
using cwnmr_testing::RunCwnmr;

const std::string kCommaLocale = std::string("LC_ALL=") + testing_support::kCommaLocale;

TEST(CwnmrFit, ExitsThreeWhenTheFitDoesNotExplainTheData) {
  // Noise-free spectra of each program, fitted by its own model with one
  // value held where the spectrum has it and held wrong.
  const struct {
    const char* program;
    std::string truth;       // the spectrum's values, also the fit's start
    std::string vary;
    std::string held;        // a held value, right
    std::string wrong;       // the same held wrong
  } cases[] = {
      {"duolex", "WO=0.5 DELTA=6 AJB=1.5 RT=0.06 FMIN=-12 FMAX=12 FINC=0.02", "RT,DELTA", "AJB=1.5", "AJB=1"},
      {"trilex", "VA=610 VB=617 VC=625 JAB=6.5 JAC=-2.5 JBC=8 FMIN=595 FMAX=640 FINC=0.05", "DV", "JAC=-2.5",
       "JAC=2.5"},
      {"polylex", "N=2 V1=611.3 V2=617.9 J12=6.1 FMIN=600 FMAX=630 FINC=0.05", "V1,V2", "J12=6.1", "J12=5.1"},
  };
  for (const auto& c : cases) {
    const std::filesystem::path measured =
        testing::TempDir() + "cwnmr-fit-" + c.program + "-" + std::to_string(::getpid()) + ".csv";
    ASSERT_EQ(RunCwnmr(std::string(c.program) + " " + c.truth + " --csv " + measured.string()).status, 0);
    for (const bool right : {true, false}) {
      const std::string what = std::string(c.program) + (right ? " right" : " wrong");
      const Result fit = RunCwnmr("fit " + std::string(c.program) + " " + measured.string() + " " + c.truth + " " +
                                      (right ? c.held : c.wrong) + " --vary " + c.vary,
                                  kCommaLocale);
      ASSERT_EQ(fit.status, right ? 0 : 3) << what << ": " << fit.errors;
      ASSERT_GE(fit.lines.size(), 5u) << what;
      const bool verdict = fit.lines.back().starts_with("The fit does not explain the data: its residual (rms 0.");
      EXPECT_NE(verdict, right) << what << ": " << fit.lines.back();
      // Every value line: "KEY = VALUE ± ERROR", with the decimal point.
      for (const std::string& line : fit.lines) {
        if (line.starts_with("correlation:")) break;
        EXPECT_EQ(line.find(','), std::string::npos) << what << ": " << line;
        EXPECT_NE(line.ends_with(" \u00b1 not meaningful"), right) << what << ": " << line;
      }
    }
    std::filesystem::remove(measured);
  }
}

// The options that bound and shape the search: windows that add up, a
// limit that stops it with its best values (exit status 3, the report says
// why), a local refinement; and their usage errors.
TEST(CwnmrFit, WindowsLimitsAndALocalFit) {
  const std::string truth = "WO=0.5 DELTA=6 AJB=1.5 RT=0.06 FMIN=-12 FMAX=12 FINC=0.02";
  const std::filesystem::path measured =
      testing::TempDir() + "cwnmr-fit-options-" + std::to_string(::getpid()) + ".csv";
  ASSERT_EQ(RunCwnmr("duolex " + truth + " --csv " + measured.string()).status, 0);
  const std::string fit = "fit duolex " + measured.string() + " " + truth + " RT=0.2 DELTA=5 --vary RT,DELTA ";

  const Result windows = RunCwnmr(fit + "--range -12.01:-0.99 --range 0.99:12.01");
  ASSERT_EQ(windows.status, 0) << windows.errors;
  // 551 points in each window: 1102, the 99 between left out.
  const auto rms = std::find_if(windows.lines.begin(), windows.lines.end(),
                                [](const std::string& line) { return line.starts_with("rms = "); });
  ASSERT_NE(rms, windows.lines.end());
  EXPECT_NE(rms->find(", points = 1102, "), std::string::npos) << *rms;
  EXPECT_NE(rms->find(" (start 0."), std::string::npos) << *rms;

  const Result limited = RunCwnmr(fit + "--max-evaluations 5");
  EXPECT_EQ(limited.status, 3) << limited.errors;
  ASSERT_GE(limited.lines.size(), 2u);
  // Then the verdict on the start it could not leave.
  EXPECT_EQ(limited.lines[limited.lines.size() - 2],
            "The fit stopped before it converged: it reached the limit of 5 spectra; the values are the best it found");
  // Not a terminal: no progress on standard error.
  EXPECT_EQ(limited.errors, "");

  const Result local = RunCwnmr(fit + "--local");
  EXPECT_EQ(local.status, 0) << local.errors;

  const struct {
    std::string options, message;
  } usage[] = {
      {"--max-time 0", "cwnmr: --max-time needs a time in seconds above 0, not \"0\""},
      {"--max-evaluations 2.5",
       "cwnmr: --max-evaluations needs a whole number of spectra from 1 to 1000000000, not \"2.5\""},
      {"--local --local", "cwnmr: --local is given twice; give each option once"},
  };
  for (const auto& u : usage) {
    const Result refused = RunCwnmr(fit + u.options);
    EXPECT_EQ(refused.status, 2) << u.options;
    EXPECT_TRUE(refused.errors.starts_with(u.message + "\n")) << refused.errors;
  }
  const Result notAFit = RunCwnmr("duolex --local");
  EXPECT_EQ(notAFit.status, 2);
  EXPECT_TRUE(notAFit.errors.starts_with("cwnmr: unexpected argument \"--local\"\n")) << notAFit.errors;
  std::filesystem::remove(measured);
}

TEST(CwnmrFit, HelpListsTheExitStatus) {
  const std::string exitStatus =
      "Exit status: 0 done, 1 run or file error, 2 usage, 3 fit that does not explain the data or did not converge.";
  for (const char* help : {"--help", "polylex --help"}) {
    const Result result = RunCwnmr(help);
    ASSERT_EQ(result.status, 0) << help;
    EXPECT_EQ(result.lines.back(), exitStatus) << help;
  }
}

}  // namespace

namespace {

// A temperature series of an exchanging AB pair made by cwnmr itself,
// noise-free, DH = 60 kJ/mol and DS = -15 J/(mol K): three spectra, one
// with blanks in its name, listed with a comment and relative names.
struct SeriesFiles {
  std::filesystem::path folder, list;
  const std::string pair = "WO=0 DELTA=20 AJB=4 FMIN=-30 FMAX=30 FINC=0.1";
  SeriesFiles() {
    folder = testing::TempDir() + "cwnmr-series-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder / "spectra");
    list = folder / "series.txt";
    std::string text = "# AB exchange\n\n";
    // The mean life 1/k of k = (kB T/h) exp(DS/R) exp(-DH/(R T)) at 280, 300 and 330 K.
    const struct {
      const char* file;
      const char* kelvin;
      const char* rt;
    } spectra[] = {{"spectra/ab 280 K.csv", "280", "0.16234"},
                   {"spectra/ab300.csv", "300", "0.027182"},
                   {"ab330.csv", "330", "0.0027745"}};
    for (const auto& s : spectra) {
      EXPECT_EQ(RunCwnmr("duolex " + pair + " RT=" + s.rt + " --csv '" + (folder / s.file).string() + "'").status, 0);
      text += std::string(s.file) + "  " + s.kelvin + "\n";
    }
    std::FILE* out = std::fopen(list.c_str(), "w");
    std::fputs(text.c_str(), out);
    std::fclose(out);
  }
  ~SeriesFiles() { std::filesystem::remove_all(folder); }
};

}  // namespace

TEST(CwnmrFit, ASeriesGivesTheActivationParametersAndTheirTable) {
  const SeriesFiles files;
  const std::filesystem::path table = files.folder / "table.csv";
  const Result fit = RunCwnmr("fit duolex --series " + files.list.string() + " --eyring RT " + files.pair +
                                  " DH=50 DS=10 --csv " + table.string(),
                              kCommaLocale);
  ASSERT_EQ(fit.status, 0) << fit.errors;
  ASSERT_GE(fit.lines.size(), 10u);
  // The values of the spectra, to the rounding of their mean lives' digits.
  ASSERT_TRUE(fit.lines[0].starts_with("DH = ")) << fit.lines[0];
  ASSERT_TRUE(fit.lines[1].starts_with("DS = ")) << fit.lines[1];
  EXPECT_NEAR(std::stod(fit.lines[0].substr(5)), 60, 0.01) << fit.lines[0];
  EXPECT_NEAR(std::stod(fit.lines[1].substr(5)), -15, 0.03) << fit.lines[1];
  EXPECT_TRUE(fit.lines[2].starts_with("DG(298.15 K) = 64.47")) << fit.lines[2];
  EXPECT_TRUE(fit.lines[4].starts_with("correlation of DH and DS = 0.9")) << fit.lines[4];
  EXPECT_TRUE(fit.lines[6].starts_with("  ab 280 K.csv at 280 K: k = 6.1")) << fit.lines[6];
  EXPECT_TRUE(fit.lines.back().starts_with("rms = ")) << fit.lines.back();

  std::ifstream csv(table);
  std::vector<std::string> rows;
  for (std::string row; std::getline(csv, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "temperature_K,inverse_temperature,ln_k_over_T,k,k_error,k_alone,k_alone_error,scale,rms");
  EXPECT_TRUE(rows[3].starts_with("330,0.0030303030303030303,")) << rows[3];
}

// What a series cannot be: each mistake named, a usage error (2) or a file
// error (1), and no output written.
TEST(CwnmrFit, ASeriesRefusesWhatItCannotFit) {
  const SeriesFiles files;
  const std::string list = files.list.string();
  const std::filesystem::path bad = files.folder / "bad.txt";
  {
    std::FILE* out = std::fopen(bad.c_str(), "w");
    std::fputs("ab330.csv 330\nspectra/ab300.csv 300 K\n", out);
    std::fclose(out);
  }
  const std::filesystem::path csv = files.folder / "out.csv";
  const struct {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"--series " + list, 2, "--series needs --eyring KEY"},
      {list + " --eyring RT --vary RT", 2, "--eyring fits the spectra of a --series LIST"},
      {"m.csv --series " + list + " --eyring RT", 2, "give no measured spectrum (\"m.csv\") as well"},
      {"m.csv --vary RT DH=55", 2, "DH is the start of an activation parameter of a --series fit"},
      {"--series " + list + " --eyring DELTA", 2, "\"DELTA\" is not a rate or a mean life of the model"},
      {"--series " + list + " --eyring RT --vary DELTA,RT", 2, "RT follows from DH and DS"},
      {"--series " + list + " --eyring RT DS=x", 1, "DS: \"x\" is an invalid float"},
      {"--series " + list + " --eyring RT --csv '" + (files.folder / "spectra/../spectra/ab 280 K.csv").string() + "'",
       2, "the spectrum spectra/ab 280 K.csv of --series " + list + " name the same file"},
      {"--series " + bad.string() + " --eyring RT --csv " + csv.string(), 1,
       bad.string() + ", line 2: the temperature \"K\" of \"spectra/ab300.csv 300\" is not a number"},
  };
  for (const auto& c : cases) {
    const Result fit = RunCwnmr("fit duolex " + c.arguments + " " + files.pair);
    EXPECT_EQ(fit.status, c.status) << c.arguments << ": " << fit.errors;
    EXPECT_NE(fit.errors.find(c.message), std::string::npos) << c.arguments << ": " << fit.errors;
    EXPECT_FALSE(std::filesystem::exists(csv)) << c.arguments;
  }
}
