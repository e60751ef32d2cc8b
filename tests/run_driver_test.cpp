// Calculate runs of the two-spin program: intake, point count, refusals,
// arithmetic faults and the finish message.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>

#include "engine/errors.h"
#include "models/two_spin.h"
#include "tests/test_support.h"

namespace {

using duolex::TwoSpinModel;

using Session = testing_support::ProgramRun<TwoSpinModel>;
using Fixture = Session;
struct TwoSpinRunDriver : ::testing::Test, Session {};

TEST_F(TwoSpinRunDriver, DefaultRunReportsPointsTimeAndTheLegacyEstimate) {
  EXPECT_EQ(Calculate(), engine::RunOutcome::Completed);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(std::regex_match(messages.shown[0],
                               std::regex("Calculation finished\r\nSolved 16 simultaneous equations at each of 2001 "
                                          "points\r\nNow select Plot or Print\r\n\r\nCalculation time [0-9]+ "
                                          "ms\r\nLegacy 1970s mainframe \\(Tarvo ICL 1905E\\) cpu time  1000  secs")))
      << messages.shown[0];
  EXPECT_TRUE(program->Calculated);
  EXPECT_FALSE(program->IntakePending);
  EXPECT_EQ(program->Plot.PENSIZE, 2);
  EXPECT_EQ(program->Plot.FONTTITLE, 14);
  EXPECT_EQ(program->Plot.YOFFSET, 5);
}

TEST_F(TwoSpinRunDriver, UpdateHandlersFollowTheNearZeroRuleAndSkipEmptyTexts) {
  auto& p = program->RunParameters;
  const struct {
    const char* edit;
    const char* text;
    double expected;
    double duolex::RunParameters::*field;
  } cases[] = {
      {"AJBt", "0", 1e-5, &duolex::RunParameters::AJB},          // zero becomes 1e-5
      {"AJBt", "-5e-7", 1e-5, &duolex::RunParameters::AJB},      // small negative too
      {"AJBt", "0.000001", 1e-6, &duolex::RunParameters::AJB},   // the bound itself stays
      {"AJBt", "-0.000001", -1e-6, &duolex::RunParameters::AJB},
      {"FINCt", "0", 0, &duolex::RunParameters::FINC},           // no near-zero rule here
      {"WOt", "1e-9", 1e-9, &duolex::RunParameters::WO},
      {"DELTAt", "7", 7, &duolex::RunParameters::DELTA},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(program->ParameterEditChanged(c.edit, c.text));
    EXPECT_EQ(p.*c.field, c.expected) << c.edit << " " << c.text;
  }
  program->ParameterEditChanged("DELTAt", "");
  EXPECT_EQ(p.DELTA, 7);
  EXPECT_THROW(program->ParameterEditChanged("DELTAt", "-"), engine::ConversionError);
  EXPECT_EQ(p.DELTA, 7);
  EXPECT_FALSE(program->ParameterEditChanged("PltTitle", "x"));
}

TEST_F(TwoSpinRunDriver, ABadTextStopsTheFirstIntakeWhereItStandsAndTheNextRunReadsEverythingAgain) {
  program->ParameterEditChanged("FAt", "0.3");
  Set("FNORM", "2.0").Set("DELTA", "abc");
  EXPECT_EQ(CalculateError(), "\"abc\" is an invalid float");
  EXPECT_TRUE(program->Calculated);
  EXPECT_TRUE(program->IntakePending);
  EXPECT_EQ(program->RunParameters.FNORM, 2.0);  // read before the bad text
  EXPECT_EQ(program->RunParameters.AJB, 2.0);
  EXPECT_EQ(program->RunParameters.FA, 0.3);     // not reached
  EXPECT_TRUE(messages.shown.empty());

  Set("DELTA", "");  // an empty text fails in the intake
  EXPECT_EQ(CalculateError(), "\"\" is an invalid float");
  Set("DELTA", "5.0").Set("FONTSCALEt", "1x");
  EXPECT_EQ(CalculateError(), "\"1x\" is an invalid integer");
  EXPECT_TRUE(program->IntakePending);

  // The error names the edit whose text it is, so that a front end marks
  // that edit by name, not by the wording of the message; the update
  // handlers' errors belong to the edit that called them and name none.
  for (const auto& [edit, text] : {std::pair{"FONTSCALEt", "1x"}, {"RTt", " "}, {"XOFFSETt", ""}}) {
    Fixture run;
    run.Set(edit, text);
    try {
      run.Calculate();
      ADD_FAILURE() << edit;
    } catch (const engine::ConversionError& error) {
      EXPECT_EQ(error.Edit(), edit);
    }
  }
  try {
    program->ParameterEditChanged("DELTAt", "x");
  } catch (const engine::ConversionError& error) {
    EXPECT_EQ(error.Edit(), "");
  }

  Set("FONTSCALEt", "6").Set("FA", "0.0");
  EXPECT_EQ(Calculate(), engine::RunOutcome::Completed);
  EXPECT_FALSE(program->IntakePending);
  EXPECT_EQ(program->RunParameters.FA, 0.0);  // the intake has no near-zero rule

  // Later runs read no edit: only the handlers change the values.
  Set("FNORM", "junk");
  EXPECT_EQ(Calculate(), engine::RunOutcome::Completed);
  EXPECT_EQ(program->RunParameters.FNORM, 2.0);
}

TEST_F(TwoSpinRunDriver, ArithmeticFaultsEndTheRunWithAMessage) {
  const struct {
    const char* key;
    const char* text;
    const char* message;
  } cases[] = {
      {"ASYM", "-1", "Floating point division by zero\nLikely cause: Asymmetry = -1"},
      {"ASYM", "1.5", "Invalid floating point operation\nLikely cause: Asymmetry = 1.5"},
      {"ASYM", "-3", "Invalid floating point operation\nLikely cause: Asymmetry = -3"},
      {"RT", "0", "Floating point division by zero\nLikely cause: Exchange Mean Life s. = 0"},
      {"FINC", "0", "Floating point division by zero\nLikely cause: Frequency Increment Hz = 0"},
      {"FA", "1e200", "Floating point overflow"},
  };
  for (const auto& c : cases) {
    Fixture run;
    run.Set(c.key, c.text);
    EXPECT_EQ(run.CalculateError(), c.message) << c.key << "=" << c.text;
    EXPECT_EQ(run.program->Spectrum.PointCount, 0);
    EXPECT_TRUE(run.messages.shown.empty());
  }
  // FMAX = FMIN with FINC = 0 is 0/0.
  Fixture flat;
  flat.Set("FINC", "0").Set("FMAX", "-10");
  EXPECT_EQ(flat.CalculateError(), "Invalid floating point operation\nLikely cause: Frequency Increment Hz = 0");
  // ASYM = 1 gives FB = 0 and a valid run; ASYM > 1 is harmless when FA = 0.
  Fixture one, noField;
  one.Set("ASYM", "1");
  EXPECT_EQ(one.Calculate(), engine::RunOutcome::Completed);
  noField.Set("ASYM", "3").Set("FA", "0");
  EXPECT_EQ(noField.Calculate(), engine::RunOutcome::Completed);
}

TEST_F(TwoSpinRunDriver, AFaultInTheSweepKeepsThePointsStoredBefore) {
  // Huge frequencies overflow the per-point cells only beyond FMIN.
  Set("FMIN", "1e307").Set("FMAX", "1.7e308").Set("FINC", "1e307");
  EXPECT_EQ(CalculateError(), "Floating point overflow");
  const auto& t = program->Spectrum;
  EXPECT_EQ(t.PointCount, 17);
  EXPECT_GT(t.Frequency[0], 0);
  for (int k = 0; k <= t.PointCount; ++k) {
    EXPECT_TRUE(std::isfinite(t.Frequency[k]) && std::isfinite(t.Intensity[k])) << k;
  }
}

TEST_F(TwoSpinRunDriver, PointCountLimitAndReversedSweeps) {
  auto message = [](const char* count) {
    return std::string("Too many data points ") + count +
           " \r\nMax 25001 - increase frequency increment or reduce range";
  };
  // 25000 points accepted: 25001 stored.
  Set("FMIN", "0").Set("FMAX", "24999").Set("FINC", "1");
  EXPECT_EQ(Calculate(), engine::RunOutcome::Completed);
  EXPECT_EQ(program->Spectrum.PointCount, 25000);
  EXPECT_EQ(program->Spectrum.Frequency[25000], 25000.0);

  // 25001 refused; nothing is computed and the count of the last run stays.
  program->Spectrum.Intensity[0] = 123;
  program->ParameterEditChanged("FMAXt", "25000");
  messages.shown.clear();
  EXPECT_EQ(Calculate(), engine::RunOutcome::Refused);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], message("25001"));
  EXPECT_EQ(program->Spectrum.PointCount, 25000);
  EXPECT_EQ(program->Spectrum.Intensity[0], 123);
  EXPECT_TRUE(program->Calculated);

  // A quotient far outside the 32-bit range is refused the same way.
  program->ParameterEditChanged("FINCt", "1e-6");
  messages.shown.clear();
  EXPECT_EQ(Calculate(), engine::RunOutcome::Refused);
  EXPECT_EQ(messages.shown[0], message("25000000001"));
  EXPECT_EQ(program->Spectrum.PointCount, 25000);

  // A sweep that stores no point of its range is refused with a message that
  // names the edits; the table and the count of the last run stay.
  const struct {
    const char* fmax;
    const char* finc;
    const char* message;
  } empty[] = {
      {"-1", "1", "No data points: Frequency Max. is below Frequency Min."},
      {"-1e300", "1", "No data points: Frequency Max. is below Frequency Min."},
      {"5", "-1", "No data points: Frequency Increment is negative while Frequency Max. is above Frequency Min."},
  };
  for (const auto& e : empty) {
    program->ParameterEditChanged("FINCt", e.finc);
    program->ParameterEditChanged("FMAXt", e.fmax);
    messages.shown.clear();
    EXPECT_EQ(Calculate(), engine::RunOutcome::Refused) << e.fmax;
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], e.message);
    EXPECT_EQ(program->Spectrum.PointCount, 25000);
    EXPECT_EQ(program->Spectrum.Intensity[0], 123);
  }
  // Less than one step below FMIN still counts one point, as it always did.
  program->ParameterEditChanged("FINCt", "1");
  program->ParameterEditChanged("FMAXt", "-0.5");
  messages.shown.clear();
  EXPECT_EQ(Calculate(), engine::RunOutcome::Completed);
  EXPECT_EQ(program->Spectrum.PointCount, 1);
  EXPECT_NE(messages.shown[0].find("at each of 1 points"), std::string::npos);
}

}  // namespace
