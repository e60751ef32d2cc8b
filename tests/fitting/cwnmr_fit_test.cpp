// `cwnmr fit` as a whole process, for each program: a fit that explains the
// data exits 0; one that does not says so on its last line, marks every
// error as not meaningful and exits 3, whatever the locale.
#include <gtest/gtest.h>

#include <unistd.h>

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
