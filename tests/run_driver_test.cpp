// Runs of every program through the one engine: the point count and its
// refusals, arithmetic faults with their likely causes, a fault inside the
// sweep, the dump, scans (through the sweep itself included) and the finish
// messages; then the conversions of typed texts and the two-spin limits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/errors.h"
#include "engine/number_text.h"
#include "engine/run.h"
#include "programs/program.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ErrorOf;
using testing_support::KeyTexts;
using testing_support::Values;
using Suspects = std::vector<std::pair<std::string, double>>;

struct ProgramCase {
  const programs::Program& (*program)();
  std::int32_t pointCount;  // of the default sweep
  std::int64_t unknowns;
  const char* finish;       // the finish message of the default run, as a pattern
  std::string tooMany;      // FINC for a sweep of far more than 25000 points
  std::string tooManyCount;
  // A sweep whose frequencies overflow the per-point cells past its first
  // points: how many it keeps, within bounds; none when the fault comes
  // before the sweep.
  KeyTexts huge;
  std::int32_t keptAtLeast, keptAtMost;
  std::string scanKey;  // a physics key
  std::vector<double> scanValues;
  std::vector<double> fmaxValues;  // FMAX of scan runs of other lengths
};

const ProgramCase kPrograms[] = {
    {&programs::Duolex, 2001, 16,
     "Calculation finished\r\nSolved 16 simultaneous equations at each of 2001 points\r\nNow select Plot or "
     "Print\r\n\r\nCalculation time [0-9]+ ms\r\nLegacy 1970s mainframe \\(Tarvo ICL 1905E\\) cpu time  1000  secs",
     "0.00048828125", "40961",
     // 2 Omega of the double-quantum cell overflows at the second point.
     {{"FMIN", "1e307"}, {"FMAX", "1.7e308"}, {"FINC", "1e307"}}, 1, 1, "AJB", {-3.5, 0, 7.25}, {-5, 0, 10}},
    {&programs::Trilex, 801, 64,
     "Calculation Finished\r\nSolved 64 simultaneous equations at each of 801 points\r\nNow Plot or "
     "Print\r\n\r\nCalculation time [0-9]+ ms\r\n\r\nLegacy 1970s mainframe \\(Tarvo ICL 1905E\\) calculation time  "
     "4.17E\\+00  hours",
     "0.0009765625", "40961",
     // The triple-quantum cell 2 Pi (nu - 3 f) overflows from about point 1500.
     {{"FMIN", "8e306"}, {"FMAX", "1.3e307"}, {"FINC", "1e303"}}, 1000, 2000, "JAC", {-3.5, 0, 7.25}, {610, 620, 640}},
    {&programs::Polylex, 801, 256,
     "Calculation Finished\r\nSolved 256 simultaneous equations at each of 801 points\r\nNow Plot or "
     "Print\r\n\r\nCalculation time [0-9]+ ms\r\nMethod: pole expansion, estimated error [0-9.E+-]+",
     "0.0009765625", "81921",
     // The solver's choice looks at the whole range before the sweep and
     // meets the fault there: the run ends before any point.
     {{"N", "2"}, {"FMIN", "1e307"}, {"FMAX", "1.7e308"}, {"FINC", "1e307"}}, 0, 0, "J13", {-3.5, 0, 7.25},
     {610, 620, 640}},
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.program().name; }

std::string Name(const ::testing::TestParamInfo<ProgramCase>& info) {
  return std::string(info.param.program().name);
}

class EveryProgram : public ::testing::TestWithParam<ProgramCase> {
 protected:
  const programs::Program& Program() const { return GetParam().program(); }
  const engine::Model& Model() const { return Program().model(); }
  engine::ParameterSet Defaults(const KeyTexts& texts = {}) const { return Values(Model(), texts); }
};

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram, ::testing::ValuesIn(kPrograms), Name);

std::vector<std::uint64_t> Bits(const std::vector<double>& values) {
  std::vector<std::uint64_t> bits;
  for (double v : values) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

TEST_P(EveryProgram, TheDefaultRunSweepsFromFminInStepsOfFinc) {
  const engine::ParameterSet values = Defaults();
  const engine::RunResult result = engine::Run(values);
  ASSERT_TRUE(result.Completed());
  EXPECT_EQ(result.pointCount, GetParam().pointCount);
  ASSERT_EQ(result.frequency.size(), static_cast<std::size_t>(GetParam().pointCount) + 1);
  ASSERT_EQ(result.intensity.size(), result.frequency.size());
  EXPECT_EQ(result.frequency.front(), values["FMIN"]);
  EXPECT_NEAR(result.frequency.back(), values["FMIN"] + GetParam().pointCount * values["FINC"], 1e-9);
  for (double y : result.intensity) ASSERT_TRUE(std::isfinite(y));
  EXPECT_EQ(result.unknowns, GetParam().unknowns);
  EXPECT_EQ(result.values, values);
  const std::string finish = Program().finishMessage(result);
  EXPECT_TRUE(std::regex_match(finish, std::regex(GetParam().finish))) << finish;
}

TEST_P(EveryProgram, ASweepWithoutPointsOrWithTooManyIsRefused) {
  const engine::ParameterSet values = Defaults();
  const std::string finc = engine::ShortestValueText(values["FINC"]);
  const std::string below = engine::ShortestValueText(values["FMIN"] - 1);
  const struct {
    KeyTexts texts;
    std::string message;
  } cases[] = {
      {{{"FINC", GetParam().tooMany}},
       "Too many data points " + GetParam().tooManyCount + " \r\nMax 25001 - increase frequency increment or reduce "
                                                           "range"},
      {{{"FMAX", below}}, "No data points: Frequency Max. is below Frequency Min."},
      {{{"FINC", "-" + finc}},
       "No data points: Frequency Increment is negative while Frequency Max. is above Frequency Min."},
  };
  for (const auto& c : cases) {
    try {
      engine::Run(Defaults(c.texts));
      ADD_FAILURE() << c.message << ": no refusal";
    } catch (const engine::RunRefused& refusal) {
      EXPECT_EQ(refusal.what(), c.message);
    }
  }
}

// FINC = 0 divides by zero (0/0 where the range is empty) before any point
// is computed, and the fault names FINC as its likely cause.
TEST_P(EveryProgram, AZeroIncrementIsAFaultThatNamesIt) {
  const engine::ParameterSet values = Defaults();
  const std::string fmin = engine::ShortestValueText(values["FMIN"]);
  const struct {
    KeyTexts texts;
    const char* message;
  } cases[] = {
      {{{"FINC", "0"}}, engine::kDivisionByZero},
      {{{"FINC", "0"}, {"FMAX", fmin}}, engine::kInvalidOperation},
  };
  for (const auto& c : cases) {
    try {
      engine::Run(Defaults(c.texts));
      ADD_FAILURE() << c.message << ": no fault";
    } catch (const engine::RunFault& fault) {
      EXPECT_STREQ(fault.what(), c.message);
      EXPECT_EQ(fault.Suspects(), (Suspects{{"FINC", 0.0}}));
    }
  }
}

TEST_P(EveryProgram, AFaultInsideTheSweepKeepsThePointsBeforeIt) {
  const engine::ParameterSet values = Defaults(GetParam().huge);
  if (GetParam().keptAtMost == 0) {
    EXPECT_EQ(ErrorOf([&] { engine::Run(values); }), engine::kOverflow);
    return;
  }
  for (int threads : {1, 0}) {
    const engine::RunResult result = engine::Run(values, {threads});
    ASSERT_FALSE(result.Completed());
    EXPECT_EQ(ErrorOf([&] { std::rethrow_exception(result.fault); }), engine::kOverflow);
    const auto kept = static_cast<std::int32_t>(result.frequency.size());
    EXPECT_GE(kept, GetParam().keptAtLeast);
    EXPECT_LE(kept, GetParam().keptAtMost);
    EXPECT_LT(kept, result.pointCount + 1);
    ASSERT_EQ(result.intensity.size(), result.frequency.size());
    for (std::int32_t k = 0; k < kept; ++k) {
      ASSERT_TRUE(std::isfinite(result.frequency[k]) && std::isfinite(result.intensity[k])) << k;
    }
    EXPECT_DOUBLE_EQ(result.frequency.front(), values["FMIN"]);
  }
}

// NMR.csv holds the spectrum, NMR.log the run's parameter lines and the
// system at the first point (and, where the model says so, the spectrum
// again); a model whose system is too large writes no log.
TEST_P(EveryProgram, TheDumpHoldsTheRunsPointsWhereTheModelWritesOne) {
  if (!Model().WritesLog()) {
    EXPECT_EQ(Program().name, "polylex");
    return;
  }
  char pattern[] = "/tmp/nmr-run-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const engine::RunResult result = engine::Run(Defaults(), {0, {}, dir.string()});
  std::vector<std::string> csv, log;
  for (auto [name, lines] : {std::pair{"NMR.csv", &csv}, std::pair{"NMR.log", &log}}) {
    std::ifstream in(dir / name, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines->push_back(line);
  }
  fs::remove_all(dir);
  ASSERT_EQ(csv.size(), result.frequency.size());
  EXPECT_TRUE(csv.front().starts_with(engine::ExponentNumberText(result.frequency.front()) + ",")) << csv.front();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "FNORM = 1\r");
  // The parameter lines, the matrix of the first point, the spectrum.
  const std::int64_t order = result.unknowns + 1;
  const std::size_t spectrumLines = Model().SpectrumLinesInLog() ? csv.size() : 0;
  ASSERT_GT(log.size(), static_cast<std::size_t>(order * order) + spectrumLines);
  const std::size_t matrix = log.size() - static_cast<std::size_t>(order * order) - spectrumLines;
  EXPECT_FALSE(log[matrix - 1].starts_with("C["));
  EXPECT_TRUE(log[matrix].starts_with("C[1,1] = ")) << log[matrix];
  const std::string last = "C[" + std::to_string(order) + "," + std::to_string(order) + "] = ";
  EXPECT_TRUE(log[matrix + order * order - 1].starts_with(last)) << log[matrix + order * order - 1];
  if (spectrumLines > 0) EXPECT_EQ(std::vector<std::string>(log.end() - csv.size(), log.end()), csv);
}

// Every run of a scan is the run of its value: the same bits, in the order of
// the values; a run that cannot be computed fails alone.
TEST_P(EveryProgram, EachScanRunIsTheRunOfItsValue) {
  const engine::ParameterSet values = Defaults({{"FINC", "0.5"}});
  const auto& scanValues = GetParam().scanValues;
  const std::vector<engine::ScanRun> runs = engine::RunScan(values, GetParam().scanKey, scanValues);
  ASSERT_EQ(runs.size(), scanValues.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const engine::ScanRun& run = runs[i];
    ASSERT_TRUE(run.Completed()) << run.failure;
    EXPECT_EQ(run.value, scanValues[i]);
    EXPECT_EQ(run.valueText, engine::ShortestValueText(scanValues[i]));
    engine::ParameterSet typed = values;
    typed.Set(GetParam().scanKey, scanValues[i]);
    const engine::RunResult alone = engine::Run(typed, {1});
    EXPECT_EQ(run.result->values, typed);
    EXPECT_EQ(Bits(run.result->frequency), Bits(alone.frequency)) << run.valueText;
    EXPECT_EQ(Bits(run.result->intensity), Bits(alone.intensity)) << run.valueText;
  }
  EXPECT_NE(runs[0].result->intensity, runs[2].result->intensity);
}

// A scan through the sweep: each run sweeps its own frequencies, and a value
// that leaves the sweep without points, or with a zero step, fails alone
// with the run's refusal or fault.
TEST_P(EveryProgram, AScanThroughTheSweepGivesEachRunItsOwnFrequencies) {
  const engine::ParameterSet values = Defaults({{"FINC", "0.5"}});
  std::vector<double> fmax = GetParam().fmaxValues;
  fmax.insert(fmax.begin() + 1, values["FMIN"] - 1);
  const auto runs = engine::RunScan(values, "FMAX", fmax);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[1].failure, "No data points: Frequency Max. is below Frequency Min.");
  EXPECT_FALSE(runs[1].result);
  for (std::size_t i : {0, 2, 3}) {
    ASSERT_TRUE(runs[i].Completed()) << runs[i].failure;
    const engine::RunResult& result = *runs[i].result;
    const double span = fmax[i] - values["FMIN"];
    EXPECT_EQ(result.pointCount, static_cast<std::int32_t>(span / 0.5) + 1) << fmax[i];
    ASSERT_EQ(result.frequency.size(), static_cast<std::size_t>(result.pointCount) + 1);
    EXPECT_EQ(result.frequency.front(), values["FMIN"]);
    EXPECT_GT(result.frequency.back(), fmax[i]);
  }
  EXPECT_LT(runs[0].result->frequency.size(), runs[2].result->frequency.size());

  const auto steps = engine::RunScan(values, "FINC", std::vector<double>{0.5, 0, 0.25});
  EXPECT_TRUE(steps[0].Completed());
  EXPECT_EQ(steps[1].failure, engine::kDivisionByZero);
  try {
    std::rethrow_exception(steps[1].error);
  } catch (const engine::RunFault& fault) {
    EXPECT_EQ(fault.Suspects(), (Suspects{{"FINC", 0.0}}));
  }
  ASSERT_TRUE(steps[2].Completed());
  EXPECT_EQ(steps[2].result->frequency.size(), 2 * steps[0].result->frequency.size() - 2);
}

// A cancelled scan leaves the runs not started as "Cancelled".
TEST_P(EveryProgram, ACancelledScanStartsNoFurtherRun) {
  const std::atomic<bool> cancel{true};
  engine::ScanOptions options;
  options.cancel = &cancel;
  const auto runs = engine::RunScan(Defaults({{"FINC", "0.5"}}), GetParam().scanKey, GetParam().scanValues, options);
  for (const auto& run : runs) EXPECT_EQ(run.failure, "Cancelled");
}

// The texts of edits and files: a first run, a file or the command line
// take a text as it stands; an edit changed after the first run makes a
// relaxation or coupling term strictly between -1e-6 and 1e-6 into 1e-5, so
// that the system cannot turn singular.
TEST(TypedTexts, TheNearZeroRuleAppliesToTypedTermsOnly) {
  const engine::Model& model = programs::Duolex().model();
  const struct {
    const char* key;
    const char* text;
    double typed, read;
  } cases[] = {
      {"AJB", "0", 1e-5, 0},
      {"AJB", "-5e-7", 1e-5, -5e-7},
      {"AJB", "0.000001", 1e-6, 1e-6},  // the bound itself stays
      {"AJB", "-0.000001", -1e-6, -1e-6},
      {"FA", "0.0", 1e-5, 0},
      {"FINC", "0", 0, 0},  // no rule for the sweep
      {"WO", "1e-9", 1e-9, 1e-9},
      {"DELTA", "7", 7, 7},
  };
  for (const auto& c : cases) {
    const engine::Parameter& parameter = *model.Find(c.key);
    EXPECT_EQ(engine::ValueOfTypedText(parameter, c.text), c.typed) << c.key << " " << c.text;
    EXPECT_EQ(engine::ValueOfText(parameter, c.text), c.read) << c.key << " " << c.text;
  }
  for (const char* bad : {"abc", "", "-", "1e"}) {
    EXPECT_EQ(ErrorOf([&] { engine::ValueOfTypedText(*model.Find("DELTA"), bad); }),
              std::string("\"") + bad + "\" is an invalid float");
  }
}

// N is a whole number within its bounds, whatever the text's origin.
TEST(TypedTexts, TheSpinCountIsAWholeNumberFromTwoToEight) {
  const engine::Parameter& N = *programs::Polylex().model().Find("N");
  EXPECT_EQ(engine::ValueOfText(N, " 3 "), 3);
  EXPECT_EQ(engine::ValueOfTypedText(N, "7"), 7);
  for (const char* bad : {"9", "1", "4.5", "4.0", "four", ""}) {
    EXPECT_EQ(ErrorOf([&] { engine::ValueOfText(N, bad); }),
              std::string("N must be 2, 3, 4, 5, 6, 7 or 8: \"") + bad + "\"");
  }
}

const engine::Model& TwoSpin() { return programs::Duolex().model(); }

// The two-spin run's faults and their likely causes: a zero mean life, and
// an asymmetry that leaves no real random field at B.
TEST(TwoSpinRun, ArithmeticFaultsNameTheirLikelyCause) {
  const struct {
    KeyTexts texts;
    const char* message;
    Suspects suspects;
  } cases[] = {
      {{{"ASYM", "-1"}}, engine::kDivisionByZero, {{"ASYM", -1}}},
      {{{"ASYM", "1.5"}}, engine::kInvalidOperation, {{"ASYM", 1.5}}},
      {{{"ASYM", "-3"}}, engine::kInvalidOperation, {{"ASYM", -3}}},
      {{{"RT", "0"}}, engine::kDivisionByZero, {{"RT", 0}}},
      {{{"RT", "0"}, {"FINC", "0"}}, engine::kDivisionByZero, {{"FINC", 0}, {"RT", 0}}},
      {{{"FA", "1e200"}}, engine::kOverflow, {}},
  };
  for (const auto& c : cases) {
    try {
      engine::Run(Values(TwoSpin(), c.texts));
      ADD_FAILURE() << c.message << ": no fault";
    } catch (const engine::RunFault& fault) {
      EXPECT_STREQ(fault.what(), c.message);
      EXPECT_EQ(fault.Suspects(), c.suspects) << c.message;
    }
  }
  // ASYM = 1 gives FB = 0 and a valid run; ASYM > 1 is harmless when FA = 0.
  EXPECT_TRUE(engine::Run(Values(TwoSpin(), {{"ASYM", "1"}})).Completed());
  EXPECT_TRUE(engine::Run(Values(TwoSpin(), {{"ASYM", "3"}, {"FA", "0"}})).Completed());
}

TEST(TwoSpinRun, PointCountLimitAndShortSweeps) {
  // 25000 points accepted: 25001 stored.
  const engine::RunResult full = engine::Run(Values(TwoSpin(), {{"FMIN", "0"}, {"FMAX", "24999"}, {"FINC", "1"}}));
  EXPECT_EQ(full.pointCount, 25000);
  ASSERT_EQ(full.frequency.size(), 25001u);
  EXPECT_EQ(full.frequency.back(), 25000.0);

  const auto tooMany = [](const char* count) {
    return std::string("Too many data points ") + count + " \r\nMax 25001 - increase frequency increment or reduce range";
  };
  const struct {
    KeyTexts texts;
    std::string message;
  } refused[] = {
      {{{"FMIN", "0"}, {"FMAX", "25000"}, {"FINC", "1"}}, tooMany("25001")},
      // A quotient far outside the 32-bit range is refused the same way.
      {{{"FMIN", "0"}, {"FMAX", "25000"}, {"FINC", "1e-6"}}, tooMany("25000000001")},
      {{{"FMAX", "-1e300"}}, "No data points: Frequency Max. is below Frequency Min."},
  };
  for (const auto& c : refused) EXPECT_EQ(ErrorOf([&] { engine::Run(Values(TwoSpin(), c.texts)); }), c.message);

  // Less than one step below FMIN still counts one point, as it always did.
  const engine::RunResult one = engine::Run(Values(TwoSpin(), {{"FMIN", "0"}, {"FMAX", "-0.5"}, {"FINC", "1"}}));
  EXPECT_EQ(one.pointCount, 1);
  EXPECT_EQ(one.frequency.size(), 2u);
  EXPECT_NE(programs::Duolex().finishMessage(one).find("at each of 1 points"), std::string::npos);
}

}  // namespace
