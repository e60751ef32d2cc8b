// `cwnmr fit` as a whole process, for each program: a fit that explains the
// data exits 0; one that does not says so on its last line, marks every
// error as not meaningful and exits 3, whatever the locale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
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
